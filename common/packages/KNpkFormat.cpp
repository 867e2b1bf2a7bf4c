/*
 * Keeps a record of the latest package failure in three file-level variables: the library's code,
 * the system's errno value and the path concerned. Both recording functions overwrite all three
 * together, so the parts describe one event. They hand the code back, which lets a caller record
 * and return in one statement. The description prefers the system's reason and falls back to the
 * text for the code.
 */
#include "KNpkFormat.h"

#include <cstring>
#include <string>

namespace npk {

namespace {
// Package work runs on one thread (the user interface's), like the rest of the engine.
int g_lastError = kSuccess;
int g_lastSystemError = 0;
std::string g_lastFailedPath;

const char* codeText(int code)
{
    switch (code)
    {
    case kSuccess: return "no error";
    case kErrorFileNotFound: return "no such file";
    case kErrorCannotOpen: return "cannot open the file";
    case kErrorWriteFailed: return "a write failed";
    case kErrorReadFailed: return "a read failed";
    case kErrorAccessDenied: return "permission denied";
    case kErrorCannotCreate: return "cannot create the file";
    case kErrorFileStatus: return "cannot read the file's status";
    case kErrorNotPackage: return "not a package file";
    case kErrorEntityNotFound: return "no entity of that name";
    case kErrorNoPath: return "no file name given";
    case kErrorSourceEmpty: return "the file is empty";
    case kErrorDuplicateName: return "the name is taken";
    case kErrorNameTooLong: return "the name is too long";
    case kErrorDecompress: return "the data do not decompress";
    case kErrorFileExists: return "the file exists";
    case kErrorFileTooShort: return "the file is cut short";
    case kErrorOutOfMemory: return "out of memory";
    case kErrorDiskFull: return "No space left on device";
    case kErrorUnsupportedVersion: return "unsupported package version";
    default: return "the package is damaged";
    }
}
} // namespace

int getLastError()
{
    return g_lastError;
}

int fail(int code)
{
    g_lastError = code;
    // Without this reset, describeLastError would go on giving the errno text of an earlier
    // failure, since any nonzero value there wins over the code.
    g_lastSystemError = 0;
    g_lastFailedPath.clear();
    return code;
}

int failSystem(int code, int systemError, const char* path)
{
    g_lastError = code;
    g_lastSystemError = systemError;
    g_lastFailedPath = path ? path : "";
    return code;
}

int getLastSystemError()
{
    return g_lastSystemError;
}

const char* getLastFailedPath()
{
    // The pointer leads into the shared string, so the next fail or failSystem call can invalidate
    // it; copy the text to keep it.
    return g_lastFailedPath.c_str();
}

const char* describeLastError()
{
    return g_lastSystemError ? std::strerror(g_lastSystemError) : codeText(g_lastError);
}

} // namespace npk
