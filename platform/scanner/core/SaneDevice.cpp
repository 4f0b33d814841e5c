/*
 * Wraps one SANE device handle. Open claims the device name in CSaneLibrary and opens it within a
 * bounded wait, and Close undoes both in reverse order. The option helpers find options by name,
 * read them into a CScanSettings and write them back. Public members make their SANE calls through
 * CSaneLibrary's Call or CallWithin, while the private helpers use Api directly and are meant to
 * run inside one of those. Once the device is stopped, option, start, parameter and read calls
 * return cancelled or nothing instead of reaching SANE.
 */
#include "platform/scanner/core/SaneDevice.h"

#include "platform/scanner/core/SaneLibrary.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

CSaneLibrary& Sane()
{
    return CSaneLibrary::Instance();
}

// For the private helpers, which run inside a Call of a public member.
const SaneEntries& Api()
{
    return Sane().Api();
}

double ToNumber(const SANE_Option_Descriptor& d, SANE_Word word)
{
    // Example: a fixed word of 65536, which is SANE_FIX(1.0), gives 1.0; an int word of 300 gives
    // 300.
    return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

SANE_Word ToWord(const SANE_Option_Descriptor& d, double value)
{
    // Ints are rounded, not truncated: 299.6 becomes 300.
    return d.type == SANE_TYPE_FIXED ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
}

ScanRange RangeOf(const SANE_Option_Descriptor* d)
{
    // No descriptor, a string list or no constraint at all gives the default range.
    if (!d)
        return {};
    if (d->constraint_type == SANE_CONSTRAINT_RANGE)
        return {ToNumber(*d, d->constraint.range->min), ToNumber(*d, d->constraint.range->max)};
    // A word list holds its length in element 0 and its values after that; an empty list falls
    // through to the default. Example: {3, 150, 300, 75} gives 75 to 300.
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
        const SANE_Word* list = d->constraint.word_list;
        const auto [low, high] = std::minmax_element(list + 1, list + 1 + list[0]);
        return {ToNumber(*d, *low), ToNumber(*d, *high)};
    }
    return {};
}

}   // namespace

SANE_Status CSaneDevice::Open(const std::string& name)
{
    // Any handle already held is closed first, so one object holds at most one open device.
    Close();
    // A successful open keeps a load of the library until Close; each failure below gives back
    // what was taken, in reverse order.
    if (!Sane().Load())
        return SANE_STATUS_INVAL;
    // The same device still ending a scan (a read after 取消) is waited for, not found busy.
    if (!Sane().ClaimDevice(name, kAnswerWait)) {
        Sane().Unload();
        return SANE_STATUS_DEVICE_BUSY;
    }
    SANE_Handle handle = nullptr;
    // The status starts as busy, so an open that did not run within the wait reports busy.
    SANE_Status status = SANE_STATUS_DEVICE_BUSY;
    Sane().CallWithin(kAnswerWait, [&](const SaneEntries& api) { status = api.open(name.c_str(), &handle); });
    if (status != SANE_STATUS_GOOD) {
        Sane().ReleaseDevice(name);
        Sane().Unload();
        return status;
    }
    m_handle = handle;
    // The name is kept so that Close can release the claim.
    m_name = name;
    return status;
}

void CSaneDevice::Close()
{
    // With nothing open nothing is released, so a second Close does nothing.
    if (!m_handle)
        return;
    Sane().Call([this](const SaneEntries& api) { api.close(m_handle); });
    m_handle = nullptr;
    Sane().ReleaseDevice(m_name);
    Sane().Unload();
}

const SANE_Option_Descriptor* CSaneDevice::Descriptor(SANE_Int option) const
{
    // Option 0 is the option count, not a described option, so it is refused here; a stopped
    // device describes nothing.
    return m_handle && option > 0 && !m_stopped ? Api().get_option_descriptor(m_handle, option) : nullptr;
}

SANE_Status CSaneDevice::ControlOption(SANE_Int option, SANE_Action action, void* value) const
{
    return m_stopped ? SANE_STATUS_CANCELLED : Api().control_option(m_handle, option, action, value, nullptr);
}

SANE_Int CSaneDevice::FindOption(const char* name) const
{
    if (!m_handle)
        return 0;
    SANE_Int count = 0;
    // Option 0's value counts every option, itself included, hence the loop from 1 to count - 1.
    if (ControlOption(0, SANE_ACTION_GET_VALUE, &count) != SANE_STATUS_GOOD)
        return 0;
    for (SANE_Int option = 1; option < count; ++option) {
        const SANE_Option_Descriptor* d = Descriptor(option);
        // The first option with this name decides: an inactive one gives 0 instead of the search
        // going on.
        if (d && d->name && std::string_view(d->name) == name)
            return SANE_OPTION_IS_ACTIVE(d->cap) ? option : 0;
    }
    return 0;
}

std::string CSaneDevice::GetString(SANE_Int option) const
{
    const SANE_Option_Descriptor* d = Descriptor(option);
    if (!d || d->type != SANE_TYPE_STRING || d->size <= 0)
        return {};
    // One byte beyond the option's size keeps the value terminated even when the backend fills
    // every byte.
    std::vector<char> value(static_cast<std::size_t>(d->size) + 1, '\0');
    if (ControlOption(option, SANE_ACTION_GET_VALUE, value.data()) != SANE_STATUS_GOOD)
        return {};
    return value.data();
}

double CSaneDevice::GetNumber(SANE_Int option) const
{
    const SANE_Option_Descriptor* d = Descriptor(option);
    // A number option smaller than one word reads as 0.
    if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return 0;
    // The buffer takes the whole option, since a vector option has several words, but only the
    // first word is returned.
    std::vector<SANE_Word> value(static_cast<std::size_t>(d->size) / sizeof(SANE_Word));
    if (ControlOption(option, SANE_ACTION_GET_VALUE, value.data()) != SANE_STATUS_GOOD)
        return 0;
    return ToNumber(*d, value[0]);
}

SANE_Status CSaneDevice::SetString(const char* name, const std::string& value)
{
    const SANE_Int option = FindOption(name);
    const SANE_Option_Descriptor* d = Descriptor(option);
    // A missing, inactive or unsettable option, or an empty value, is skipped and reports success,
    // so the caller goes on to the next option.
    if (!d || value.empty() || !SANE_OPTION_IS_SETTABLE(d->cap))
        return SANE_STATUS_GOOD;
    // The buffer is the option's size or the value plus its terminator, whichever is larger.
    // Example: size 32 and "Color" gives 32 bytes, the text followed by zeros.
    std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(d->size), value.size() + 1), '\0');
    std::copy(value.begin(), value.end(), buffer.begin());
    return ControlOption(option, SANE_ACTION_SET_VALUE, buffer.data());
}

SANE_Status CSaneDevice::SetNumber(const char* name, double value)
{
    const SANE_Int option = FindOption(name);
    const SANE_Option_Descriptor* d = Descriptor(option);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || d->size < static_cast<SANE_Int>(sizeof(SANE_Word)))
        return SANE_STATUS_GOOD;
    // Every word of a vector option gets the same value.
    std::vector<SANE_Word> words(static_cast<std::size_t>(d->size) / sizeof(SANE_Word), ToWord(*d, value));
    return ControlOption(option, SANE_ACTION_SET_VALUE, words.data());
}

bool CSaneDevice::ReadSettings(CScanSettings& settings) const
{
    // Bounded by kAnswerWait; false when the device did not answer within it.
    return Sane().CallWithin(kAnswerWait, [&](const SaneEntries&) { settings = ReadOptions(); });
}

SANE_Status CSaneDevice::Apply(const CScanSettings& settings)
{
    return Sane().Call([&](const SaneEntries&) { return SetOptions(settings); });
}

CScanSettings CSaneDevice::ReadOptions() const
{
    CScanSettings s;
    // Only a string-list constraint gives choices, read up to the list's null entry.
    const auto names = [this](SANE_Int option) {
        std::vector<std::string> list;
        const SANE_Option_Descriptor* d = Descriptor(option);
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item)
                list.emplace_back(*item);
        return list;
    };
    // Mode and source are read only when the option exists and is active; otherwise they stay
    // empty.
    if (const SANE_Int mode = FindOption(SANE_NAME_SCAN_MODE)) {
        s.mode = GetString(mode);
        s.modes = names(mode);
    }
    if (const SANE_Int source = FindOption(SANE_NAME_SCAN_SOURCE)) {
        s.source = GetString(source);
        s.sources = names(source);
    }
    if (const SANE_Int resolution = FindOption(SANE_NAME_SCAN_RESOLUTION)) {
        const SANE_Option_Descriptor* d = Descriptor(resolution);
        // hasResolution is set whenever the option is active, even when its value reads as 0; a
        // word list also gives the discrete choices, in the list's order.
        s.hasResolution = true;
        s.resolution = GetNumber(resolution);
        s.resolutionRange = RangeOf(d);
        if (d && d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
            for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
                s.resolutions.push_back(ToNumber(*d, d->constraint.word_list[i]));
    }
    const SANE_Int tlx = FindOption(SANE_NAME_SCAN_TL_X), tly = FindOption(SANE_NAME_SCAN_TL_Y);
    const SANE_Int brx = FindOption(SANE_NAME_SCAN_BR_X), bry = FindOption(SANE_NAME_SCAN_BR_Y);
    // The area is read only when all four corner options are active; its ranges come from the
    // bottom-right options.
    if (tlx && tly && brx && bry) {
        s.hasArea = true;
        s.left = GetNumber(tlx);
        s.top = GetNumber(tly);
        s.right = GetNumber(brx);
        s.bottom = GetNumber(bry);
        s.xRange = RangeOf(Descriptor(brx));
        s.yRange = RangeOf(Descriptor(bry));
    }
    return s;
}

SANE_Status CSaneDevice::SetOptions(const CScanSettings& s)
{
    // Each set runs only while every earlier one succeeded, and the first failing status is
    // returned.
    SANE_Status status = SetString(SANE_NAME_SCAN_SOURCE, s.source);
    if (status == SANE_STATUS_GOOD)
        status = SetString(SANE_NAME_SCAN_MODE, s.mode);
    if (status == SANE_STATUS_GOOD && s.hasResolution)
        status = SetNumber(SANE_NAME_SCAN_RESOLUTION, s.resolution);
    if (!s.hasArea)
        return status;
    // The top-left corner is set before the bottom-right one.
    for (const auto& [name, value] : {std::pair{SANE_NAME_SCAN_TL_X, s.left}, std::pair{SANE_NAME_SCAN_TL_Y, s.top},
                                      std::pair{SANE_NAME_SCAN_BR_X, s.right}, std::pair{SANE_NAME_SCAN_BR_Y, s.bottom}})
        if (status == SANE_STATUS_GOOD)
            status = SetNumber(name, value);
    return status;
}

SANE_Status CSaneDevice::Start()
{
    // A stopped device starts nothing and reports cancelled without reaching SANE.
    return Sane().Call([this](const SaneEntries& api) { return m_stopped ? SANE_STATUS_CANCELLED : api.start(m_handle); });
}

SANE_Status CSaneDevice::GetParameters(SANE_Parameters& params)
{
    return Sane().Call(
        [&](const SaneEntries& api) { return m_stopped ? SANE_STATUS_CANCELLED : api.get_parameters(m_handle, &params); });
}

SANE_Status CSaneDevice::Read(SANE_Byte* data, SANE_Int maxLength, SANE_Int& length)
{
    return Sane().Call(
        [&](const SaneEntries& api) { return m_stopped ? SANE_STATUS_CANCELLED : api.read(m_handle, data, maxLength, &length); });
}

void CSaneDevice::Cancel()
{
    // Goes straight to the library, with no Call around it and no check of m_stopped.
    Api().cancel(m_handle);
}

SANE_Status CSaneDevice::List(std::vector<SaneDeviceInfo>& devices)
{
    devices.clear();
    // The list starts cleared and the status busy, so a search that did not run within the wait
    // reports busy with no devices.
    SANE_Status status = SANE_STATUS_DEVICE_BUSY;
    Sane().CallWithin(kAnswerWait, [&](const SaneEntries& api) {
        const SANE_Device** list = nullptr;
        // SANE_FALSE asks for network devices as well as local ones.
        status = api.get_devices(&list, SANE_FALSE);
        if (status != SANE_STATUS_GOOD || !list)
            return;
        // Missing fields become empty strings.
        const auto text = [](const char* s) { return std::string(s ? s : ""); };
        for (; *list; ++list)
            devices.push_back({text((*list)->name), text((*list)->vendor), text((*list)->model), text((*list)->type)});
    });
    return status;
}

bool CSaneDevice::IsFeeder(const std::string& source)
{
    // A bed or a film unit scans the same page again on every start, so it gives one page;
    // SANE's backends name these sources with the words below ("Flatbed", "Normal",
    // "Transparency Adapter", "Negative Film", "XPA", ...). Every other source takes sheets
    // from a stack of some kind ("ADF Duplex", "Document Tray", "Sheet Stack") and runs until
    // it is empty. A device without a source option is a bed.
    static const char* const kOnePageWords[] = {"flatbed", "flat",        "normal",   "reflective", "platen",
                                                "glass",   "film",        "slide",    "slides",     "negative",
                                                "positive", "transparency", "transparent", "xpa",      "tpu", "table",
                                                "tma"};
    if (source.empty())
        return false;
    std::string word;
    // The loop runs one place past the end with a space, so the last word is tested too. Example:
    // "ADF Front" gives the words adf and front, neither in the list, so it is a feeder; "Flatbed"
    // returns false.
    for (std::size_t i = 0; i <= source.size(); ++i) {
        const unsigned char c = i < source.size() ? static_cast<unsigned char>(source[i]) : ' ';
        // Letters and digits build a lowercase word, and any other character ends it.
        if (std::isalnum(c)) {
            word += static_cast<char>(std::tolower(c));
            continue;
        }
        // An empty word, left by two separators in a row, matches nothing in the list.
        if (std::find(std::begin(kOnePageWords), std::end(kOnePageWords), word) != std::end(kOnePageWords))
            return false;
        word.clear();
    }
    return true;
}
