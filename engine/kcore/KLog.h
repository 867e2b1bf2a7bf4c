// KLog: the engine log. A caller leaves its message in KLog::m_string and calls KLog::log with the
// level, its routine's name, its source path (without extension) and line; the line is printed
// to standard error as "LEVEL file:line function: message" when its level is within the print
// level, and recorded into the capture list when one is set (tests use it). KLOG does both steps.
// The capture list belongs to whoever sets it.
#pragma once

#include <string>
#include <vector>

enum K_LOG_LEVELS
{
    K_LOG_ERROR = 3,
    K_LOG_WARNING = 4,
    K_LOG_INFO = 6,
    K_LOG_DETAIL = 7
};

struct KLogLine
{
    int level;
    std::string function;
    std::string file;
    int line;
    std::string text;
};

class KLog
{
public:
    // The message of the next log call; log empties it.
    static std::string m_string;

    // Logs m_string; a null function or file is written as "".
    static void log(int level, const char* function, const char* file, int line);
    // Formats into m_string, then logs it.
    static void logFormat(int level, const char* function, const char* file, int line,
                          const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 5, 6)))
#endif
        ;

    // Lines of a higher (less severe) level than this are not printed; they are still captured.
    // The default is K_LOG_INFO.
    static void setPrintLevel(int level) { s_printLevel = level; }
    static int getPrintLevel() { return s_printLevel; }

    // Every later line is appended to lines; null stops capturing.
    static void setCapture(std::vector<KLogLine>* lines) { s_capture = lines; }
    static std::vector<KLogLine>* getCapture() { return s_capture; }

    // "ERROR", "WARNING", "INFO", "DETAIL", or "LOG" for any other level.
    static const char* getLevelName(int level);

private:
    static int s_printLevel;
    static std::vector<KLogLine>* s_capture;
};

// KLOG(K_LOG_ERROR, "xmlMeshLoad", "common/kfilemanager/kmeshload", "can't read %s", path);
#define KLOG(level, function, file, ...) KLog::logFormat(level, function, file, __LINE__, __VA_ARGS__)
