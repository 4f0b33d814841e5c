// A SANE library for tests that passes every call on to the real one (libsane.so.1) and
// behaves like a slow network scanner where the test asks, through the environment:
//   LUMRIX_SANE_LOG          a file that gets a line "<call> <thread id>" when a call comes, and
//                            "<call>-returned <thread id>" when it returns
//   LUMRIX_SANE_BLOCK        calls that block before they are passed on ("sane_open,sane_read")
//   LUMRIX_SANE_BLOCK_MS     how long they block, whatever anyone else does meanwhile
//   LUMRIX_SANE_BLOCK_TIMES  how many of those calls block; all when not set
//   LUMRIX_SANE_RENAME_SOURCE "<name>=<shown name>": a value of the source option the
//                            program sees under another name, both ways
//   LUMRIX_SANE_EMPTY_PAGES  any value: every read ends the page before its first byte
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void* Real(const char* symbol)
{
    static void* library = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    return library ? dlsym(library, symbol) : nullptr;
}

template <class F>
F RealEntry(const char* symbol)
{
    return reinterpret_cast<F>(Real(symbol));
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Log(const char* event)
{
    if (const std::string log = Env("LUMRIX_SANE_LOG"); !log.empty()) {
        static std::mutex mutex;
        std::lock_guard lock(mutex);
        if (FILE* file = std::fopen(log.c_str(), "a")) {
            std::fprintf(file, "%s %ld\n", event, static_cast<long>(syscall(SYS_gettid)));
            std::fclose(file);
        }
    }
}

bool ShouldBlock(const char* call)
{
    const std::string block = "," + Env("LUMRIX_SANE_BLOCK") + ",";
    if (block.find("," + std::string(call) + ",") == std::string::npos)
        return false;
    static std::atomic<int> blocked{0};
    const std::string times = Env("LUMRIX_SANE_BLOCK_TIMES");
    return times.empty() || blocked++ < std::atoi(times.c_str());
}

// Logs the call and its thread when it comes, blocking first when the test asked for it, and
// when it returns.
class Enter {
public:
    explicit Enter(const char* call) : m_call(call)
    {
        Log(call);
        if (ShouldBlock(call))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(Env("LUMRIX_SANE_BLOCK_MS").c_str())));
    }
    ~Enter() { Log((m_call + "-returned").c_str()); }
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

private:
    std::string m_call;
};

// The real name and the shown name of the renamed source, empty when none is renamed.
std::pair<std::string, std::string> Renamed()
{
    const std::string rename = Env("LUMRIX_SANE_RENAME_SOURCE");
    const auto equals = rename.find('=');
    if (equals == std::string::npos)
        return {};
    return {rename.substr(0, equals), rename.substr(equals + 1)};
}

bool IsSource(const SANE_Option_Descriptor* d)
{
    return d && d->name && std::strcmp(d->name, SANE_NAME_SCAN_SOURCE) == 0 && d->type == SANE_TYPE_STRING;
}

// Writes `to` over a value that holds `from`.
void Swap(void* value, const std::string& from, const std::string& to)
{
    if (!from.empty() && value && from == static_cast<const char*>(value))
        std::strcpy(static_cast<char*>(value), to.c_str());
}

}   // namespace

extern "C" {

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback authorize)
{
    const Enter entered("sane_init");
    return RealEntry<decltype(&sane_init)>("sane_init")(version, authorize);
}

void sane_exit()
{
    const Enter entered("sane_exit");
    RealEntry<decltype(&sane_exit)>("sane_exit")();
}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool localOnly)
{
    const Enter entered("sane_get_devices");
    return RealEntry<decltype(&sane_get_devices)>("sane_get_devices")(list, localOnly);
}

SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle)
{
    const Enter entered("sane_open");
    return RealEntry<decltype(&sane_open)>("sane_open")(name, handle);
}

void sane_close(SANE_Handle handle)
{
    const Enter entered("sane_close");
    RealEntry<decltype(&sane_close)>("sane_close")(handle);
}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    const Enter entered("sane_get_option_descriptor");
    const SANE_Option_Descriptor* d =
        RealEntry<decltype(&sane_get_option_descriptor)>("sane_get_option_descriptor")(handle, option);
    const auto [from, to] = Renamed();
    if (!IsSource(d) || from.empty() || d->constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return d;
    static SANE_Option_Descriptor shown;
    static std::vector<std::string> names;
    static std::vector<SANE_String_Const> list;
    names.clear();
    for (const SANE_String_Const* item = d->constraint.string_list; *item; ++item)
        names.push_back(*item == from ? to : std::string(*item));
    list.clear();
    for (const std::string& name : names)
        list.push_back(name.c_str());
    list.push_back(nullptr);
    shown = *d;
    // A shown name longer than the real ones needs a longer value.
    shown.size = std::max<SANE_Int>(d->size, SANE_Int(to.size() + 1));
    shown.constraint.string_list = list.data();
    return &shown;
}

SANE_Status sane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value, SANE_Int* info)
{
    const Enter entered("sane_control_option");
    const auto real = RealEntry<decltype(&sane_control_option)>("sane_control_option");
    const auto describe = RealEntry<decltype(&sane_get_option_descriptor)>("sane_get_option_descriptor");
    const SANE_Option_Descriptor* d = option > 0 ? describe(handle, option) : nullptr;
    if (!IsSource(d))
        return real(handle, option, action, value, info);
    const auto [from, to] = Renamed();
    const std::size_t size = std::max(std::size_t(d->size), to.size() + 1);
    std::vector<char> buffer(size + 1, '\0');
    if (action == SANE_ACTION_SET_VALUE) {
        std::strncpy(buffer.data(), static_cast<const char*>(value), size);
        Swap(buffer.data(), to, from);
        return real(handle, option, action, buffer.data(), info);
    }
    const SANE_Status status = real(handle, option, action, value, info);
    if (action == SANE_ACTION_GET_VALUE && status == SANE_STATUS_GOOD)
        Swap(value, from, to);
    return status;
}

SANE_Status sane_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    const Enter entered("sane_get_parameters");
    return RealEntry<decltype(&sane_get_parameters)>("sane_get_parameters")(handle, params);
}

SANE_Status sane_start(SANE_Handle handle)
{
    const Enter entered("sane_start");
    return RealEntry<decltype(&sane_start)>("sane_start")(handle);
}

SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int maxLength, SANE_Int* length)
{
    const Enter entered("sane_read");
    *length = 0;
    if (!Env("LUMRIX_SANE_EMPTY_PAGES").empty())
        return SANE_STATUS_EOF;
    return RealEntry<decltype(&sane_read)>("sane_read")(handle, data, maxLength, length);
}

void sane_cancel(SANE_Handle handle)
{
    const Enter entered("sane_cancel");
    RealEntry<decltype(&sane_cancel)>("sane_cancel")(handle);
}

SANE_String_Const sane_strstatus(SANE_Status status)
{
    const Enter entered("sane_strstatus");
    return RealEntry<decltype(&sane_strstatus)>("sane_strstatus")(status);
}

}   // extern "C"
