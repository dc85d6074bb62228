#include "display/fit_text.h"

#include <gtest/gtest.h>

#include "files/one_liner_list.h"
#include "support/display_bytes.h"
#include "support/failure_matchers.h"

namespace {

Text fitted(const Text& entry) {
  RunState state;
  state.entry_text = entry;
  fit_text(state);
  return state.entry_text;
}

Text letters(std::size_t count) {
  Text text;
  for (std::size_t i = 0; i < count; ++i)
    text += static_cast<char>('a' + i % 26);
  return text;
}

}  // namespace

TEST(FitText, CutsOrFillsToSeventyFourVisibleColumns) {
  struct Case {
    Text entry;
    Text result;
  } cases[] = {
      {"", Text(74, ' ')},
      {"hello", "hello" + Text(69, ' ')},
      {letters(74), letters(74)},
      {"|15" + letters(74), "|15" + letters(74)},
      {letters(75), letters(74)},
      {letters(200), letters(74)},
      {"^A" + letters(75), "^A" + letters(74)},
      // The codes beyond the cut still count: 75 letters are kept, and a lone caret.
      {letters(75) + "^A", letters(75) + "^"},
      {"^A", "^A" + Text(74, ' ')},
      {"|07", "|07" + Text(74, ' ')},
      {"^^^", "^^^" + Text(77, ' ')},
      {"|||", "|||" + Text(80, ' ')},
      {"|^", "|^" + Text(77, ' ')},
      {letters(70) + "|", letters(70) + "|" + Text(6, ' ')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fitted(c.entry), c.result) << c.entry;
}

TEST(FitText, TheCreditLineIsFittedLikeAnyEntry) {
  Text credit = credit_line();
  EXPECT_EQ(fitted(credit), padded(credit, 3));
}

TEST(FitText, ATextOfThousandsOfPipesCannotBeFitted) {
  // A fitted text is 74 + its invisible count long: 10,897 pipes make 32,765 bytes.
  EXPECT_EQ(fitted(Text(10897, '|')).size(), 32765u);
  // 10,898 pipes would make 32,768: the blanks are made but cannot be joined.
  EXPECT_FAILURE(5, fitted(Text(10898, '|')));
  // 16,347 pipes need 32,768 blanks: more than a text can count.
  EXPECT_FAILURE(6, fitted(Text(16347, '|')));
}
