/*
 * Turns a message into a line on stderr and, when a capture list is set, a recorded KLogLine.
 * logFormat builds the text and hands it through the static m_string to log, which consumes it.
 */
#include "KLog.h"

#include <cstdarg>
#include <cstdio>

std::string KLog::m_string;
int KLog::s_printLevel = K_LOG_INFO;
std::vector<KLogLine>* KLog::s_capture = nullptr;

const char* KLog::getLevelName(int level)
{
    switch (level)
    {
    case K_LOG_ERROR:
        return "ERROR";
    case K_LOG_WARNING:
        return "WARNING";
    case K_LOG_INFO:
        return "INFO";
    case K_LOG_DETAIL:
        return "DETAIL";
    default:
        return "LOG";
    }
}

void KLog::log(int level, const char* function, const char* file, int line)
{
    std::string text;
    // The swap empties m_string, so a later call without a new message does not repeat this one.
    text.swap(m_string);
    const char* functionName = function ? function : "";
    const char* fileName = file ? file : "";

    if (level <= s_printLevel)
    {
        bool endsLine = !text.empty() && text.back() == '\n';
        fprintf(stderr, "%s %s:%d %s: %s%s", getLevelName(level), fileName, line, functionName,
                text.c_str(), endsLine ? "" : "\n");
    }
    if (s_capture)
        s_capture->push_back(KLogLine{level, functionName, fileName, line, text});
}

void KLog::logFormat(int level, const char* function, const char* file, int line,
                     const char* format, ...)
{
    // Format into a local first: an argument may point into m_string itself.
    std::string text;
    if (format)
    {
        va_list args;
        va_start(args, format);
        va_list copy;
        // Measuring consumes an argument list, so the first pass uses a copy and the second the
        // original.
        va_copy(copy, args);
        int length = vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length > 0)
        {
            // vsnprintf also writes a terminating zero, so one extra byte is reserved and then cut
            // off.
            text.resize((size_t)length + 1);
            vsnprintf(&text[0], text.size(), format, args);
            text.resize((size_t)length);
        }
        va_end(args);
    }
    m_string.swap(text);
    log(level, function, file, line);
}
