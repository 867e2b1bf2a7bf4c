// SampleSystemContext: the system service of the sample generator. It has no window and no clock
// worth the name; what it gives the engine is the working directory, the project being written,
// so that the importer and the script behaviour resolve "meshs/..." and "scripts/..." there.
// It owns its copy of the directory text.
#pragma once

#include "KSystemContext.h"

#include <string>

class SampleSystemContext : public KSystemContext
{
public:
    explicit SampleSystemContext(const std::string& workingDirectory) : m_workingDirectory(workingDirectory) {}

    // 0 by 0: the generator draws nothing.
    void getScreenSize(unsigned int* width, unsigned int* height) const override;
    void setCursorPosition(int x, int y) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return m_workingDirectory.c_str(); }
    // Always 0, so that nothing the generator writes depends on time.
    unsigned int getSystemTick() const override { return 0; }

private:
    std::string m_workingDirectory;
};
