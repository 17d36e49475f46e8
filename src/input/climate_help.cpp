// The five help pages of the climate mask. Shown at the console only; their answers are not
// logged. After each of the first four pages "N" ends the help; the last one ends with a pause.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/dialogue.h"
#include "input/climate.h"

namespace lunvo {
namespace {

// A page line: text from column 5, an empty line, or an example mask shown under the month
// header, the pair framed by empty lines.
struct HelpLine {
  // Each kind picks its own output in show_page: text at column 5, a bare empty line, or the month
  // header above an example mask.
  enum class Kind { kText, kEmpty, kExample };
  Kind kind;
  std::string_view text;
};

// The helpers keep the page tables short; kEmpty's text is never printed.
constexpr HelpLine text(std::string_view t) { return {HelpLine::Kind::kText, t}; }
constexpr HelpLine example(std::string_view m) { return {HelpLine::Kind::kExample, m}; }
constexpr HelpLine kEmpty{HelpLine::Kind::kEmpty, {}};

// Each page is a std::array whose element type and length come from its initializers, so pages may
// differ in length; kPages then views them all as spans of one type.
constexpr std::array kPage1{
    text("The climate mask controls the kinds of climatic years"),
    text("or seasons that are used for analysis. Dendroclimatic"),
    text("years up to 60 months long can be created.  Also, any"),
    text("combination of individual months and seasons can be"),
    text("generated. Here are some examples."),
    kEmpty,
    text("A 16-month dendroclimatic year from the prior May to"),
    text("the current August looks like:"),
    example("00001111111111111111"),
    text("Note that zeroes MUST pad out the beginning of the"),
    text("dendroclimatic year when its beginning month is not"),
    text("January. Months can also be skipped over by replacing"),
    text("any of the inner 1s with 0s. Just hit return, <RET>,"),
    text("to end the mask for the dendroclimatic year."),
};

constexpr std::array kPage2{
    text("Seasons are created by inserting the necessary flags"),
    text("in the climate mask. Using the same 16-month year as"),
    text("before, four seasons could be created as:"),
    example("00001112111211121112"),
    text("Each season has a leading group of three 1s and ends"),
    text("with a 2. The 2 tells the routine that the season is"),
    text("the SUM of those months of data. If an AVERAGE is"),
    text("preferred over a sum, the 2s can be replaced with 3s."),
    text("Thus, the four seasons are computed as averages as:"),
    example("00001113111311131113"),
    text("The total number of climate variables is reduced from"),
    text("16 to 4 in the subsequent analyses."),
};

constexpr std::array kPage3{
    text("A mix of seasons and single months can be created by"),
    text("making some of the seasons only 1 month long. These"),
    text("1-month seasons can be either 2s or 3s in the mask."),
    text("Using the 16-month year again, such a mix might be:"),
    example("00003333111311133333"),
    text("Here, the prior and current May-August months are"),
    text("kept separate, while September-December and January-"),
    text("April months are averaged into two seasons. The total"),
    text("number of climate variables is reduced from 16 to 10"),
    text("in the subsequent analyses. Note that the single"),
    text("months MUST be designated by 2s or 3s when selected"),
    text("in combination with seasons."),
};

constexpr std::array kPage4{
    text("Any months can be skipped in the climate mask if some"),
    text("months are not relevant to the analysis. Using the"),
    text("16-month year, a dendroclimatic year with gaps might"),
    text("look something like:"),
    example("00001111000000001111"),
    text("Only the prior and current May-August months are used"),
    text("on the premise that the cold-season months are not"),
    text("relevant. Note that the gaps MUST be made with zeroes"),
    text("NOT blanks. A more complicated case might look like:"),
    example("00001122002002001112"),
    text("This mask creates one season as the sum of prior May-"),
    text("July, uses August, November, and February as single"),
    text("months, and creates a second season as the sum of the"),
    text("current May-August months. Again, the single months"),
    text("MUST be either 2s or 3s when mixed with seasons."),
};

// The last page ends with two empty entries of its own, so the closing sentence stands apart
// before the pause.
constexpr std::array kPage5{
    text("Using in the climate data strictly as lead or lag"),
    text("variables is easy. Just pad out the mask with 0s"),
    text("as in the following way:"),
    example("0000111100000000"),
    text("In this case, only the prior May-August variables are"),
    text("are used. Note that the 0s following the 1s extend"),
    text("into January of the next year. This is what tells the"),
    text("routine that the May-August months are to be lagged"),
    text("1 year. The same months lagged 2 years would be:"),
    example("0000111100000000000000000"),
    text("because now the 0s extend into the 3rd year."),
    kEmpty,
    text("I hope this is enough information to help you out."),
    kEmpty,
};

// The order here is the order shown; the last entry is the one followed by a pause instead of the
// "More help?" question.
constexpr std::array<std::span<const HelpLine>, 5> kPages{kPage1, kPage2, kPage3, kPage4, kPage5};

// Five calendar years of month letters, sixty characters, so character p of an example mask stands
// under the month it selects, as at the mask prompt.
constexpr std::string_view kHeader = "JFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASONDJFMAMJJASOND";

// Opens every page with an empty line, then writes its lines in table order to the console only;
// nothing is listed or logged.
void show_page(Io& io, std::span<const HelpLine> page) {
  io.con("()");
  for (const HelpLine& line : page) {
    switch (line.kind) {
      case HelpLine::Kind::kText:
        io.con("(t5,a)", line.text);
        break;
      case HelpLine::Kind::kEmpty:
        io.con("()");
        break;
      case HelpLine::Kind::kExample:
        // The layout frames the pair: an empty line, the header and the mask each at column 2,
        // then an empty line. With "00001111", for example, the first 1 falls under the fifth
        // header letter, May.
        io.con("(/1x,a/1x,a/)", kHeader, line.text);
        break;
    }
  }
}

}  // namespace

// Walks the pages in order. After each of the first four, the user chooses between the next page
// and the end of the help. The fifth always ends the help.
void climate_help(Io& io) {
  for (std::size_t page = 0; page < kPages.size(); ++page) {
    show_page(io, kPages[page]);
    // On the last page no question is asked: the pause waits for the user, and the help returns to
    // the caller, which asks for the mask again.
    if (page + 1 == kPages.size()) {
      io.pause("");
      return;
    }
    std::string answer;
    // A one-character answer with no special replies, read afresh for every page and never written
    // to the log.
    read_answer(io, Prompt{"(/t5,'More help? Y/N: ',$)", 1, kNoSpecial}, answer);
    // Only an answer that is_letter matches to 'N' ends the help early; any other answer, a blank
    // one included, shows the next page.
    if (is_letter(answer[0], 'N')) return;
  }
}

}  // namespace lunvo
