#include "tests/ui/ui_fixture.h"

#include "platform/ui/arabic_text.h"

#include <cstdio>
#include <fribidi.h>

namespace toni {
namespace {

using testing::UiTest;

std::u32string decode(const std::string& utf8) {
    std::vector<FriBidiChar> s(utf8.size() + 1);
    const FriBidiStrIndex n = fribidi_charset_to_unicode(
        FRIBIDI_CHAR_SET_UTF8, utf8.data(), static_cast<FriBidiStrIndex>(utf8.size()), s.data());
    return std::u32string(s.begin(), s.begin() + n);
}

std::string hex(const std::u32string& s) {
    std::string out;
    char buf[16];
    for (char32_t c : s) {
        std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

// FriBidi's own answer for one line, by the recipe in our dependency notes: presentation forms
// and lam-alef ligatures, marks left where the bidi algorithm puts them, filler removed.
std::u32string fribidi_line(const std::string& utf8, FriBidiParType base = FRIBIDI_PAR_ON) {
    std::vector<FriBidiChar> s(utf8.size() + 1);
    const FriBidiStrIndex n = fribidi_charset_to_unicode(
        FRIBIDI_CHAR_SET_UTF8, utf8.data(), static_cast<FriBidiStrIndex>(utf8.size()), s.data());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    std::vector<FriBidiArabicProp> joining(n);
    fribidi_get_bidi_types(s.data(), n, types.data());
    fribidi_get_bracket_types(s.data(), n, types.data(), brackets.data());
    EXPECT_NE(
        fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()),
        0);
    fribidi_get_joining_types(s.data(), n, joining.data());
    fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), n, joining.data(), s.data());
    EXPECT_NE(fribidi_reorder_line(flags & ~FRIBIDI_FLAG_REORDER_NSM, types.data(), n, 0, base,
                                   levels.data(), s.data(), nullptr),
              0);
    std::u32string out;
    for (FriBidiStrIndex i = 0; i < n; ++i)
        if (s[i] != FRIBIDI_CHAR_FILL) out += static_cast<char32_t>(s[i]);
    return out;
}

// The game's Arabic texts: the mission item descriptions, the mission text, the bag's and the
// base's messages and the checkpoint's retorts; then lines mixing Latin, digits and brackets.
const char* const k_game_texts[] = {
    "حقيبة مخدرات مسروقة",
    "ملف يحتوى على اوراق مهمة للغاية",
    "حقيبة تحتوى على مليون دولار",
    "حقيبة أسلحة نووية ضائعة",
    "منشار كهربائى",
    "حقائب تسوق",
    "ابحث عن حقيبة مخدرات مسروقة حقائب تسوق ",
    "  لقد حصلنا عليها عد الى المقر ",
    "المهمة لم تكتمل عليك استكمال البحث اتبع الخريطة",
    "غور ياض من هنا",
    "الطريق مغلق علشان السيد مدير الامن معدى",
    "لو قربت خطوة كمان هبعتلك الامين دمبلوش .. يا دمبلوش ",
    "ايه الاشكال ديه على الصبح",
    "انطر يالا من هنا. مسمعتش عن النقيب فلنكوش رئيس مباحث سان اندريس ... ",
    "شخلل علشان تعدى وكلك نظر",
    "المهمة 3: اذهب إلى HQ",
    "حقيبة تحتوى على 1000000 دولار",
    "Mission 2: المهمة الثانية",
    "اضغط (ابدأ) ثم [OK]",
    "مَرحبا",
};

TEST(ShapeArabic, MatchesFriBidiForTheGamesTexts) {
    for (const char* text : k_game_texts) {
        const std::u32string expected = fribidi_line(text);
        const std::u32string got = decode(shape_arabic(text));
        EXPECT_EQ(hex(got), hex(expected)) << text;
        EXPECT_EQ(got.find(U'\uFEFF'), std::u32string::npos) << text;
    }
}

TEST(ShapeArabic, GivesTheFormsAndOrderWorkedOutByHand) {
    // Every letter in its joined form, read from the screen's left edge.
    EXPECT_EQ(hex(decode(shape_arabic("ابحث عن حقيبة مخدرات مسروقة"))),
              "FE94 FED7 FEED FEAE FEB4 FEE3 0020 FE95 FE8D FEAD FEAA FEA8 FEE3 0020 FE94 FE92 "
              "FEF4 FED8 FEA3 0020 "
              "FEE6 FECB 0020 FE9A FEA4 FE91 FE8D");
    // Lam and alef make one final ligature; the filler FriBidi leaves for the alef is gone.
    EXPECT_EQ(hex(decode(shape_arabic("السلاح"))), "FEA1 FEFC FEB4 FEDF FE8D");
    // Digits and Latin keep their own order inside the right-to-left line.
    EXPECT_EQ(shape_arabic("المهمة 3: اذهب إلى HQ"), "HQ ﻰﻟﺇ ﺐﻫﺫﺍ :3 ﺔﻤﻬﻤﻟﺍ");
    EXPECT_EQ(shape_arabic("Score 120"), "Score 120");
    EXPECT_EQ(shape_arabic(""), "");
}

TEST(ShapeArabic, AMarkStaysOnItsLetter) {
    // Meem with a fatha: the mark comes after its letter in reading order, and so lands just
    // before it (to its left) in visual order, where the font draws it over the letter.
    const std::u32string got = decode(shape_arabic("مَرحبا"));
    const size_t mark = got.find(U'\u064E');
    ASSERT_NE(mark, std::u32string::npos) << hex(got);
    ASSERT_LT(mark + 1, got.size());
    EXPECT_EQ(got[mark + 1], U'\uFEE3') << hex(got); // initial meem
}

TEST(ShapeArabic, EachParagraphIsShapedOnItsOwn) {
    const std::string a = "ابحث عن", b = "Mission 1", c = "حقائب تسوق";
    EXPECT_EQ(shape_arabic(a + "\n" + b + "\n" + c),
              shape_arabic(a) + "\n" + b + "\n" + shape_arabic(c));
    EXPECT_EQ(shape_arabic("\n"), "\n");
}

TEST(ShapeArabic, WrappedLinesShareTheirParagraphsDirection) {
    // A right-to-left paragraph whose second line happens to begin with Latin: as a line of its
    // own paragraph it keeps right-to-left order, unlike the same text standing alone.
    const std::string first = "اذهب إلى", second = "HQ 3 الآن";
    const std::u32string lines = decode(shape_arabic_lines(first + "\n" + second));
    const std::u32string expected =
        fribidi_line(first, FRIBIDI_PAR_RTL) + U"\n" + fribidi_line(second, FRIBIDI_PAR_RTL);
    EXPECT_EQ(hex(lines), hex(expected));
    EXPECT_NE(hex(decode(shape_arabic(second))), hex(fribidi_line(second, FRIBIDI_PAR_RTL)));
    // Letters do not join across a line break.
    EXPECT_EQ(
        hex(decode(shape_arabic_lines("حق\nيبة"))),
        hex(fribidi_line("حق", FRIBIDI_PAR_RTL) + U"\n" + fribidi_line("يبة", FRIBIDI_PAR_RTL)));
}

// ---- the shaping component of a label

class ArabicTextTest : public UiTest {
protected:
    ArabicTextTest() : log_object(element("txt_Log")) {
        label = &log_object.add_component<Text>();
        shaping = &log_object.add_component<ArabicText>();
    }
    SceneObject& log_object;
    Text* label = nullptr;
    ArabicText* shaping = nullptr;
    const std::string collected = "  لقد حصلنا عليها عد الى المقر ";
};

TEST_F(ArabicTextTest, TheNextTickWritesTheShapedSourceIntoTheLabel) {
    shaping->set_source_text(collected);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(shaping->source_text(), collected);
    step();
    EXPECT_EQ(label->text(), shape_arabic(collected));
    EXPECT_TRUE(label->right_to_left());
}

TEST_F(ArabicTextTest, AnUnchangedSourceLeavesTheLabelAlone) {
    shaping->set_source_text(collected);
    step();
    label->set_text("Collected, comeback to our base");
    run_frames(3);
    EXPECT_EQ(label->text(), "Collected, comeback to our base");
}

TEST_F(ArabicTextTest, SettingTheSameSourceAgainRewritesTheLabel) {
    shaping->set_source_text(collected);
    step();
    label->set_text(""); // the bag's message ran out
    shaping->set_source_text(collected);
    step();
    EXPECT_EQ(label->text(), shape_arabic(collected));
    shaping->set_source_text("");
    step();
    EXPECT_EQ(label->text(), "");
}

TEST_F(ArabicTextTest, NothingIsWrittenWhileDisabledOrInactive) {
    shaping->set_enabled(false);
    label->set_text("Find Stolen coke bag , ");
    shaping->set_source_text(collected);
    run_frames(3);
    EXPECT_EQ(label->text(), "Find Stolen coke bag , ");

    log_object.set_active(false);
    shaping->set_enabled(true);
    step();
    EXPECT_EQ(label->text(), "Find Stolen coke bag , ");
    log_object.set_active(true); // the text set meanwhile is written at the next tick
    step();
    EXPECT_EQ(label->text(), shape_arabic(collected));
}

TEST_F(ArabicTextTest, ItStillTicksWhileTheGameIsPaused) {
    world.set_time_scale(0);
    step();
    shaping->set_source_text(collected);
    step();
    EXPECT_EQ(label->text(), shape_arabic(collected));
}

TEST_F(ArabicTextTest, ASceneSourceIsWrittenAtTheFirstTickAndAnEmptyOneLeavesTheLabel) {
    load_scene_text(R"({"objects": [
        {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text"},
                                          {"type": "ArabicText", "source_text": "المهمة الأولى"}]},
        {"name": "Plain", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Mission"},
                                          {"type": "ArabicText"}]}]})");
    step();
    EXPECT_EQ(world.find("Title")->get_component<Text>()->text(), shape_arabic("المهمة الأولى"));
    EXPECT_EQ(world.find("Plain")->get_component<Text>()->text(), "Mission");
}

TEST_F(ArabicTextTest, WithoutALabelItSaysSo) {
    auto& lone = world.create_object("lone").add_component<ArabicText>();
    lone.set_source_text(collected);
    step();
    EXPECT_TRUE(logged("ArabicText on 'lone': no text label on the object to write to"));
}

} // namespace
} // namespace toni
