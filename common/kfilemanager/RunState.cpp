/*
 * Writes a run's state as one Run element and reads it back. Both directions use the same
 * attribute names, so a name changed in one must change in the other.
 */
#include "RunState.h"

#include "KXmlPrint.h"
#include "KXmlRead.h"

#include "KSafeFile.h"

#include <cstring>

namespace
{
// Only value is entity-encoded; name goes out as given and has to be a valid attribute name
// already.
void appendAttribute(std::string* text, const char* name, const std::string& value)
{
    text->append(" ");
    text->append(name);
    text->append("=\"");
    xmlEncodeString(text, value.c_str());
    text->append("\"");
}
}

bool RunState::write(const char* path) const
{
    if (!path)
        return false;
    KSafeFile safe;
    safe.setDurable(false);
    if (!safe.open(path, "wt"))
        return false;
    std::string text("<Korvane version=\"3.0\">\n\t<Run");
    appendAttribute(&text, "pid", std::to_string(processId));
    appendAttribute(&text, "project", projectFile);
    appendAttribute(&text, "level", levelFile);
    appendAttribute(&text, "snapshot", snapshot);
    appendAttribute(&text, "unsaved", unsaved ? "true" : "false");
    text.append(" />\n</Korvane>\n");
    xmlWriteText(safe.getFile(), text.c_str());
    return safe.commit();
}

bool RunState::read(const char* path)
{
    if (!path)
        return false;
    pugi::xml_document document;
    pugi::xml_node run = xmlReadKorvaneElement(&document, path, "Run");
    if (!run)
        return false;
    // Checked before the first field is assigned, so a refusal leaves the object as it was. An
    // absent attribute reads as "" and passes, meaning no snapshot.
    std::string file = run.attribute("snapshot").value();
    // Only a file of the undo directory itself may be offered back.
    if (file.find('/') != std::string::npos || file == "." || file == "..")
        return false;
    // Stays 0 when the attribute is absent or not a number, replacing any earlier process id.
    int pid = 0;
    if (pugi::xml_attribute attribute = run.attribute("pid"))
        xmlParseInt(attribute.value(), &pid);
    processId = pid;
    projectFile = run.attribute("project").value();
    levelFile = run.attribute("level").value();
    snapshot = file;
    unsaved = strcmp(run.attribute("unsaved").value(), "true") == 0;
    return true;
}
