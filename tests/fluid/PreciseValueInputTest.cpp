// Number fields show the digits the level file will hold: up to six decimals, no trailing zeros,
// whatever step the field drags by.
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PreciseValueInput.h"

#include "Editor.h"
#include "KLevel.h"
#include "KOLight.h"
#include "KScene.h"

#include <FL/Fl_Value_Input.H>

#include <cmath>

namespace
{

TEST(PreciseValueInput, SixDecimalsAtMostTrailingZerosDropped)
{
    // 62.88 reads 62.880001 because the nearest float already differs in the sixth decimal, and
    // the text shows the value at float precision. -1e-9 rounds to zero and must lose its sign as
    // well, while 100000 keeps its zeros, since only those after the point are dropped.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {63.0, "63"},          {62.875, "62.875"},       {0.375, "0.375"},     {-0.0, "0"},
        {-1e-9, "0"},          {62.88, "62.880001"},     {1e-6, "0.000001"},   {-2.5, "-2.5"},
        {100000.0, "100000"},  {std::nan(""), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreciseValueInput::formatValue(c.value), c.text) << c.value;
}

TEST_F(MainWindowTest, ObjectPageFieldsShowEveryDigitTheLevelHolds)
{
    KScene* scene = editor->getLevel()->getCurrentScene();
    KOLight* light = scene->addNewLight();
    // These fractions are exact in a float, so the expected texts carry no rounding tail as 62.88
    // would.
    light->setPosition(KVector3(62.875f, 0.375f, -4.0f));
    light->setScale(KVector3(0.125f, 1.0f, 1.0f));
    light->updateMatrix();
    show_object(light, true);
    EditorWindow* w = EditorWindow::getInstance();
    EXPECT_STREQ(w->positionX->input.value(), "62.875");
    EXPECT_STREQ(w->positionY->input.value(), "0.375");
    EXPECT_STREQ(w->positionZ->input.value(), "-4");
    EXPECT_STREQ(w->scaleX->input.value(), "0.125");
    // The selection holds plain object pointers, so it is emptied before the light is deleted.
    editor->clearSelection();
    scene->deleteObject(light);
}

}
