/*
 * Encodes and decodes Base64. Encoding runs a bit reader, NextSextet, over input held in member
 * state, so one object serves one encode at a time; decoding keeps its bits in locals and ignores
 * that state.
 */
#include "mail/Base64Coder.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 128> MakeReverseTable()
{
    std::array<signed char, 128> table{};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return table;
}

// Built at compile time: each alphabet character maps to its index and every other ASCII code to
// -1.
constexpr auto kReverse = MakeReverseTable();

} // namespace

bool CBase64Coder::NextSextet(unsigned& value)
{
    // At most 5 bits wait when a byte is added, so no more than 13 bits are ever pending and the
    // 16-bit mask loses none of them.
    while (m_nBitsWaiting < 6 && m_nInputLength > 0) {
        m_nBitBuffer = ((m_nBitBuffer << 8) | *m_pInput++) & 0xFFFF;
        m_nBitsWaiting += 8;
        --m_nInputLength;
    }
    if (m_nBitsWaiting >= 6) {
        m_nBitsWaiting -= 6;
        value = (m_nBitBuffer >> m_nBitsWaiting) & 0x3F;
        return true;
    }
    if (m_nBitsWaiting == 0)
        return false;
    // The last 2 or 4 bits, moved to the top of their group.
    value = (m_nBitBuffer << (6 - m_nBitsWaiting)) & 0x3F;
    m_nBitsWaiting = 0;
    return true;
}

QByteArray CBase64Coder::Encode(const unsigned char* data, int length)
{
    QByteArray text;
    if (!data || length <= 0)
        return text;
    m_nBitsWaiting = 0;
    m_nBitBuffer = 0;
    m_pInput = data;
    m_nInputLength = length;
    text.reserve((length + 2) / 3 * 4);
    unsigned value = 0;
    // Worked example: the single byte 0x4D gives sextets 19 and 16 ("TQ"), the second from the 2
    // leftover bits shifted up; the padding loop then makes "TQ==".
    while (NextSextet(value))
        text.append(kAlphabet[value]);
    while (text.size() % 4 != 0)
        text.append('=');
    return text;
}

QByteArray CBase64Coder::Encode(const QByteArray& bytes)
{
    CBase64Coder coder;
    return coder.Encode(reinterpret_cast<const unsigned char*>(bytes.constData()),
                        static_cast<int>(bytes.size()));
}

int CBase64Coder::Decode(const QByteArray& text, QByteArray& buffer)
{
    buffer.clear();
    if (text.isEmpty())
        return 0;
    buffer.reserve(text.size() * 3 / 4 + 1);
    unsigned bits = 0;
    unsigned waiting = 0;
    for (const char ch : text) {
        if (ch == '=')
            continue;
        // The 0x7F mask keeps the index inside the 128-entry table, and the second test refuses
        // bytes with the top bit set.
        const int value = kReverse[static_cast<unsigned char>(ch) & 0x7F];
        if (value < 0 || (static_cast<unsigned char>(ch) & 0x80)) {
            buffer.clear();
            return 0;
        }
        // Pending bits never pass 12 (at most 6 wait before 6 more arrive), so the 12-bit mask
        // drops only bits already written out; bits left over at the end are discarded.
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xFFF;
        waiting += 6;
        if (waiting >= 8) {
            waiting -= 8;
            buffer.append(static_cast<char>((bits >> waiting) & 0xFF));
        }
    }
    return static_cast<int>(buffer.size());
}
