/*
 * Makes and removes the fresh temporary folders and closes held descriptors, and writes or reads
 * whole files as byte strings.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>
#include <unistd.h>

namespace lxtest {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lxtest-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path)
{
    // In large chunks: through a stream iterator, a byte at a time, megabytes took seconds.
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::error_code error;
    if (const auto size = std::filesystem::file_size(path, error); !error)
        bytes.reserve(size);
    std::vector<char> chunk(1 << 16);
    // The last partial read fails yet leaves gcount set: 70000 bytes arrive as 65536, then 4464.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace lxtest
