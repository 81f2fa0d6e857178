// The form editor, run as the whole program on the scripted host: moves and
// wraps, typing rules, the generic-data check, ESC, the asterisks, and every
// form starting empty.
#include "appform/application_driver.h"
#include "appform_test_support.h"

namespace appform_test {
namespace {

using host::scripted::run;

struct Place {
  int row, column, width;
};

// Where each field of a kind lies: slots 1 to 13, then the kind's own.
const std::vector<Place> generic_places = {
    {3, 18, 25},  {4, 18, 25}, {5, 18, 8},  {6, 18, 25}, {7, 18, 6},  {8, 18, 25}, {9, 18, 25},
    {10, 18, 25}, {3, 60, 20}, {4, 60, 20}, {5, 60, 20}, {6, 60, 20}, {7, 60, 20}};
const std::vector<Place> why_places = {{21, 3, 76}, {22, 3, 76}, {23, 3, 76}, {24, 3, 76}};

std::vector<Place> places_of(const std::string& kind) {
  std::vector<Place> places = generic_places;
  if (kind == "writer") {
    places.insert(places.end(), {{12, 54, 20}, {13, 54, 20}, {14, 54, 20}});
  } else if (kind == "courier") {
    places.insert(places.end(), {{12, 50, 25}, {13, 50, 25}});
  } else {
    for (int row = 12; row <= 19; ++row)
      places.push_back({row, 33, 35});
  }
  places.insert(places.end(), why_places.begin(), why_places.end());
  return places;
}

bool highlighted(const host::scripted::Frame& screen, const Place& place) {
  for (int i = 0; i < place.width; ++i) {
    if (attribute_at(screen, place.row, place.column + i) != 0x1F)
      return false;
  }
  return attribute_at(screen, place.row, place.column + place.width) != 0x1F;
}

// The one field that has the highlight, as its slot number, 0 for none.
int highlighted_field(const host::scripted::Frame& screen, const std::string& kind) {
  const auto places = places_of(kind);
  int found = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (highlighted(screen, places[i])) {
      if (found != 0)
        return -1;
      found = static_cast<int>(i) + 1;
    }
  }
  return found;
}

class FormEditor : public InTemporaryDirectory,
                   public ::testing::WithParamInterface<const char*> {};

TEST_P(FormEditor, FieldsFollowInOrderAndWrapAtBothEnds) {
  const std::string kind = GetParam();
  const auto places = places_of(kind);
  const int count = static_cast<int>(places.size());
  KeyScript script;
  choose(script, kind);
  // Field 1 first; up arrow and Shift+Tab go back, wrapping to the last.
  const std::size_t at_start = script.key(up);
  const std::size_t after_up = script.key(shift_tab);
  const std::size_t after_shift_tab = script.key(tab);
  const std::size_t after_tab = script.key(down);
  const std::size_t after_down = script.key(down);
  // Down again from the last field wraps to the first.
  std::vector<std::size_t> visits;
  for (int k = 2; k <= count + 1; ++k)
    visits.push_back(script.key(k % 2 ? tab : enter));
  script.keys({escape, escape, enter});
  EXPECT_EQ(run(program).exit_code, 0);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(at_start), kind), 1);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(after_up), kind), count);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(after_shift_tab), kind), count - 1);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(after_tab), kind), count);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(after_down), kind), 1);
  for (int k = 2; k <= count + 1; ++k) {
    const int expected = k > count ? 1 : k;
    EXPECT_EQ(highlighted_field(KeyScript::screen_before(visits[k - 2]), kind), expected)
        << "after " << k - 1 << " moves";
  }
}

TEST_P(FormEditor, TypedTextLandsInEachFieldAndVisitedFieldsKeepTheFieldAttribute) {
  const std::string kind = GetParam();
  const auto places = places_of(kind);
  KeyScript script;
  choose(script, kind);
  const std::size_t untouched = script.next();
  for (std::size_t i = 0; i < places.size(); ++i) {
    script.text(std::string(1, static_cast<char>('a' + i)) + "Z");
    script.key(down);
  }
  const std::size_t done = script.key(escape);
  script.keys({escape, enter});
  run(program);
  const auto& before = KeyScript::screen_before(untouched);
  const auto& after = KeyScript::screen_before(done);
  for (std::size_t i = 1; i < places.size(); ++i) {
    EXPECT_EQ(attribute_at(before, places[i].row, places[i].column), 0x07) << "slot " << i + 1;
  }
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    const bool masked = kind == "dist_site" && i + 1 == 17;
    EXPECT_EQ(char_at(after, p.row, p.column), masked ? '*' : 'a' + i) << "slot " << i + 1;
    EXPECT_EQ(char_at(after, p.row, p.column + 1), masked ? '*' : 'Z') << "slot " << i + 1;
    EXPECT_EQ(char_at(after, p.row, p.column + 2), ' ');
    // Visited and left: the field attribute over its whole width; field 1 is
    // current again and highlighted.
    const std::uint8_t shown = i == 0 ? 0x1F : 0x0F;
    EXPECT_EQ(attribute_at(after, p.row, p.column), shown) << "slot " << i + 1;
    EXPECT_EQ(attribute_at(after, p.row, p.column + p.width - 1), shown) << "slot " << i + 1;
    EXPECT_NE(attribute_at(after, p.row, p.column + p.width), shown) << "slot " << i + 1;
  }
  EXPECT_TRUE(files().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FormEditor,
                         ::testing::Values("writer", "courier", "dist_site"));

class FormEditorTyping : public InTemporaryDirectory {};

// The characters of a field on the screen, up to its width.
std::string field_text(const host::scripted::Frame& screen, const Place& place) {
  return text_at(screen, place.row, place.column, place.width);
}

TEST_F(FormEditorTyping, BackspaceLengthLimitAndLeadingSpace) {
  KeyScript script;
  choose(script, "writer");
  // Handle: Backspace in an empty field does nothing and never moves back.
  script.keys({backspace, backspace});
  script.text(" abc");  // the leading space is dropped
  script.key(backspace);
  script.text("d e");
  const std::size_t after_handle = script.key(tab);
  script.key(backspace);  // Real Name, empty
  const std::size_t still_real_name = script.key(tab);
  script.key(tab);  // Date of Birth
  script.key(tab);  // Voice Phone
  // Modem Speed holds 6: the seventh character is ignored until a Backspace.
  script.text("1440012");
  const std::size_t full = script.key(backspace);
  script.text("9Q");
  const std::size_t refilled = script.key(escape);
  script.keys({escape, enter});
  run(program);
  EXPECT_EQ(field_text(KeyScript::screen_before(after_handle), {3, 18, 25}),
            "abd e" + std::string(20, ' '));
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(still_real_name), "writer"), 2);
  EXPECT_EQ(field_text(KeyScript::screen_before(still_real_name), {3, 18, 25}),
            "abd e" + std::string(20, ' '));
  EXPECT_EQ(field_text(KeyScript::screen_before(full), {7, 18, 7}), "144001 ");
  EXPECT_EQ(field_text(KeyScript::screen_before(refilled), {7, 18, 7}), "144009 ");
  // A space typed after the first character counts.
  EXPECT_EQ(char_at(KeyScript::screen_before(refilled), 3, 21), ' ');
}

TEST_F(FormEditorTyping, OtherKeysChangeNothingAndHighCharactersShowAsTyped) {
  KeyScript script;
  choose(script, "writer");
  script.text("A");
  const std::size_t before_keys = script.key(left);
  // A character typed with no key of its own, and ESC's scan code with
  // another character: neither is ESC.
  const std::uint16_t keyless = pc::key_value(0, 0x07);
  const std::uint16_t not_escape = pc::key_value(pc::scan::escape, 0x1C);
  script.keys({right, home, del, f1, f11, pc::alt_key('x'), ctrl('a'), keyless,
               ctrl(pc::NamedKey::enter), not_escape});
  const std::size_t after_keys = script.key(ctrl(pc::NamedKey::backspace));
  script.key(key_of(0xE1));
  script.key(key_of(0x80));
  const std::size_t after_high = script.key(escape);
  script.keys({escape, enter});
  run(program);
  EXPECT_EQ(KeyScript::screen_before(before_keys).cells,
            KeyScript::screen_before(after_keys).cells);
  const auto& high = KeyScript::screen_before(after_high);
  // 0E7F (Ctrl+Backspace) is a character code of 127: taken as typed.
  EXPECT_EQ(text_at(high, 3, 18, 4), "A\x7F\xE1\x80");
}

TEST_F(FormEditorTyping, F10RefusedWithTheMessageThenResumedInTheSameField) {
  FilledForm form = read_fields("writer_one_char");
  form.values[9] = "";  // the second affiliations line only
  KeyScript script;
  choose(script, "writer");
  fill(script, form);
  script.keys({down, down, down});  // Voice Phone, holding "D"
  const std::size_t refused = script.key(f10);
  const std::size_t message = script.key(key_of('x'));  // any key takes the message off
  script.text("E");
  const std::size_t after_append = script.key(up);
  script.key(escape);
  script.keys({escape, enter});
  run(program);
  EXPECT_EQ(highlighted_field(KeyScript::screen_before(refused), "writer"), 4);
  const auto& shown = KeyScript::screen_before(message);
  EXPECT_EQ(
      text_at(shown, 25, 1, 80),
      std::string(20, ' ') + "You MUST fill out ALL the Generic Data!" + std::string(21, ' '));
  for (int column = 1; column <= 80; ++column)
    EXPECT_EQ(attribute_at(shown, 25, column), 0x8F);
  EXPECT_TRUE(files().empty());
  const auto& back = KeyScript::screen_before(message + 1);
  EXPECT_EQ(char_at(back, 25, 1), 196);
  EXPECT_EQ(text_at(back, 25, 17, 48), "Press F10 to save application, <ESC> to shred it");
  EXPECT_EQ(attribute_at(back, 25, 40), 0x08);
  EXPECT_EQ(highlighted_field(back, "writer"), 4);
  EXPECT_EQ(text_at(back, 6, 18, 2), "D ");  // the key that took the message off is not typed
  // Nothing else on the screen changed.
  EXPECT_EQ(back.cells, KeyScript::screen_before(refused).cells);
  // Editing goes on at the end of the same field.
  EXPECT_EQ(text_at(KeyScript::screen_before(after_append), 6, 18, 3), "DE ");
}

TEST_F(FormEditorTyping, F10AcceptsTextJustTypedIntoTheCurrentField) {
  FilledForm form = read_fields("writer_one_char");
  KeyScript script;
  choose(script, "writer");
  // Everything but Handle, then back to Handle, type, and F10 at once.
  script.key(tab);
  for (std::size_t i = 1; i < form.values.size(); ++i) {
    script.text(form.values[i]);
    script.key(tab);
  }
  script.text("A");
  script.key(f10);
  script.keys({escape, enter, enter});
  run(program);
  EXPECT_EQ(read_file("A-MORV.APP"), read_fixture("writer_one_char.app"));
}

TEST_F(FormEditorTyping, GoingBackToAFieldAppendsToItsTextAndShortensItFromTheEnd) {
  KeyScript script;
  choose(script, "writer");
  fill(script, read_fields("writer_one_char"));  // ends back in Handle, holding "A"
  script.keys({down, up});
  const std::size_t back_in_handle = script.next();
  script.text("bc");
  script.key(backspace);
  script.keys({down, up});
  script.text("Z");
  const std::size_t saving = script.key(f10);
  script.keys({escape, enter, enter});
  run(program);
  const auto& back = KeyScript::screen_before(back_in_handle);
  EXPECT_EQ(highlighted_field(back, "writer"), 1);
  EXPECT_EQ(field_text(back, {3, 18, 3}), "A  ");
  EXPECT_EQ(field_text(KeyScript::screen_before(saving), {3, 18, 4}), "AbZ ");
  ASSERT_EQ(files(), std::vector<std::string>{"Ab-MORV.APP"});
  EXPECT_NE(read_file("Ab-MORV.APP").find("Handle: AbZ "), std::string::npos);
}

TEST_F(FormEditorTyping, EscShredsTheFormAndTheNextFormStartsEmpty) {
  const FilledForm form = read_fields("courier_one_char");
  KeyScript script;
  choose(script, "courier");
  fill(script, form);
  script.text("Half a thought");
  const std::size_t shredded = script.key(escape);  // back on the selection screen
  choose(script, "courier");
  const std::size_t second_form = script.key(f10);  // refused: all empty
  const std::size_t message = script.key(enter);
  script.keys({escape, escape, enter});
  EXPECT_EQ(run(program).exit_code, 0);
  EXPECT_TRUE(files().empty());
  const auto& selection = KeyScript::screen_before(shredded + 1);
  for (int column = 25; column <= 56; ++column) {
    EXPECT_EQ(attribute_at(selection, 16, column), 0x1F);
    EXPECT_EQ(attribute_at(selection, 17, column), 0x03);
  }
  const auto& fresh = KeyScript::screen_before(second_form);
  for (const Place& place : places_of("courier")) {
    EXPECT_EQ(field_text(fresh, place), std::string(place.width, ' '));
  }
  EXPECT_EQ(text_at(KeyScript::screen_before(message), 25, 21, 8), "You MUST");
}

TEST_F(FormEditorTyping, NewUserPasswordShowsAsterisksButKeepsTheText) {
  FilledForm form = read_fields("dist_site_one_char");
  form.values[16] = "Op3n Sesame";
  KeyScript script;
  choose(script, "dist_site");
  fill(script, form);
  const std::size_t filled = script.key(f10);
  script.keys({escape, enter, enter});
  run(program);
  EXPECT_EQ(text_at(KeyScript::screen_before(filled), 15, 33, 12), "*********** ");
  EXPECT_NE(read_file("A-MORV.APP").find("New User Password: Op3n Sesame\r\n"), std::string::npos);
}

TEST_F(FormEditorTyping, ASecondFormAfterASaveStartsEmpty) {
  KeyScript script;
  choose(script, "dist_site");
  fill(script, read_fields("dist_site_one_char"));
  script.key(f10);
  choose(script, "writer");
  const std::size_t second_form = script.key(f10);
  script.keys({enter, escape, escape, enter, enter});
  run(program);
  const auto& fresh = KeyScript::screen_before(second_form);
  for (const Place& place : places_of("writer")) {
    EXPECT_EQ(field_text(fresh, place), std::string(place.width, ' '));
  }
  EXPECT_EQ(text_at(KeyScript::screen_before(second_form + 1), 25, 21, 8), "You MUST");
  EXPECT_EQ(files(), std::vector<std::string>{"A-MORV.APP"});
}

}  // namespace
}  // namespace appform_test
