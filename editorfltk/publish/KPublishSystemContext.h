// KPublishSystemContext: the system service while publishing from the command line, where there
// is no window: its working directory is the project directory it was given, it has no drawing
// area and no cursor, and its clock is the monotonic clock. No state beyond the directory.
#pragma once

#include "KSystemContext.h"

#include <string>

class KPublishSystemContext : public KSystemContext
{
public:
    explicit KPublishSystemContext(const std::string& workingDirectory) : m_workingDirectory(workingDirectory) {}

    // Always 0 by 0.
    void getScreenSize(unsigned int* width, unsigned int* height) const override;
    void setCursorPosition(int x, int y) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return m_workingDirectory.c_str(); }
    unsigned int getSystemTick() const override;

private:
    std::string m_workingDirectory;
};
