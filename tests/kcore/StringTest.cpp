/*
 * Checks that KString treats null and blank text as one empty state, holds its own copy of what it
 * is given, and can be set from a pointer into its own buffer.
 */
#include "KString.h"

#include <gtest/gtest.h>
#include <cstring>

TEST(KStringTest, NullAndEmptyAreTheSameAndSafeStringIsNeverNull)
{
    KString fromNull(nullptr);
    KString empty;
    KString fromBlank("");
    for (const KString* s : {&fromNull, &empty, &fromBlank})
    {
        EXPECT_TRUE(s->isEmpty());
        EXPECT_EQ(nullptr, s->getData());
        ASSERT_NE(nullptr, s->getSafeString());
        EXPECT_STREQ("", s->getSafeString());
        EXPECT_TRUE(*s == nullptr);
        EXPECT_TRUE(*s == "");
    }
    EXPECT_TRUE(fromNull == empty);

    KString text("maps/rock.png");
    text.set(nullptr);
    EXPECT_TRUE(text.isEmpty());
}

TEST(KStringTest, KeepsItsOwnCopy)
{
    char buffer[] = "Scene-1";
    KString name(buffer);
    KString copy(name);
    buffer[0] = 'X';
    EXPECT_STREQ("Scene-1", name.getData());

    copy = "Scene-2";
    EXPECT_STREQ("Scene-1", name.getSafeString());
    EXPECT_TRUE(copy == "Scene-2");
    EXPECT_TRUE(copy != name);

    name = copy;
    EXPECT_TRUE(name == copy);
    // Equal text at different addresses: assignment copies the characters, so neither string
    // depends on the other's buffer.
    EXPECT_NE(name.getData(), copy.getData());
}

TEST(KStringTest, SettingFromItsOwnTextKeepsIt)
{
    KString name("levels/start.level");
    name.set(name.getData());
    EXPECT_STREQ("levels/start.level", name.getSafeString());
    // 7 skips "levels/", so the source lies inside the buffer being replaced and must be read
    // before that is released.
    name = name.getSafeString() + 7; // the tail of its own buffer
    EXPECT_STREQ("start.level", name.getSafeString());
    EXPECT_EQ(strlen("start.level"), name.getLength());
}
