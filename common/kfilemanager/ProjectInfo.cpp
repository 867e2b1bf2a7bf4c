/*
 * Saves and loads the project file as a small XML text. Writing builds the whole text in memory
 * and hands it to KSafeFile in one piece; reading goes through xmlReadKorvaneElement and converts
 * the level path back with the directory of the same project file.
 */
#include "ProjectInfo.h"
#include "KXmlPrint.h"
#include "KXmlRead.h"

#include "KFile.h"
#include "KFileTools.h"
#include "KSafeFile.h"
#include "KTools.h"

#include <cstring>

bool ProjectInfo::write(const char* path) const
{
    if (!path)
        return false;
    KSafeFile safe;
    if (!safe.open(path, "wt"))
        return false;
    std::string local;
    if (!startLevel.empty())
        local = getLocalFilename(getRepertory(std::string(path)), startLevel);

    std::string text("<Korvane version=\"3.0\">\n\n<Project>\n\n");
    if (!renderer.empty())
    {
        text.append("\t<renderer name=\"");
        xmlEncodeString(&text, renderer.c_str());
        text.append("\" />\n");
    }
    text.append("\t<start file=\"");
    xmlEncodeString(&text, local.c_str());
    text.append("\" />\n\n</Project>\n\n</Korvane>");
    // The result can be ignored here: commit reports a failed write.
    xmlWriteText(safe.getFile(), text.c_str());
    return safe.commit();
}

bool ProjectInfo::read(const char* path)
{
    if (!path)
        return false;
    pugi::xml_document document;
    pugi::xml_node project = xmlReadKorvaneElement(&document, path, "Project");
    if (!project)
        return false;
    // A missing child yields an empty attribute, which skips the assignment and keeps the field.
    if (pugi::xml_attribute name = project.child("renderer").attribute("name"))
        renderer = name.value();
    if (pugi::xml_attribute file = project.child("start").attribute("file"))
        startLevel = getGlobalFilename(getRepertory(std::string(path)), std::string(file.value()));
    return true;
}
