#pragma once
// System error codes that the program's own interfaces return and compare, with the numbers
// its callers know, and the mapping from the errno values of the calls underneath.

#include "platform/wintypes/WinTypes.h"

#include <cerrno>

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_READY = 21;      // the device (a removed or unmounted disk) is not ready
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_NO_MORE_THREADS = 164;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_GEN_FAILURE = 31;

// The code that stands for an errno value; errors without a closer code are a general failure.
constexpr DWORD WinErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_DIRECTORY;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    case EMFILE:
    case ENFILE:
    case ENOSPC: return ERROR_TOO_MANY_OPEN_FILES; // ENOSPC: the per-user inotify watch limit
    case EAGAIN: return ERROR_NO_MORE_THREADS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
    }
}
