// The climate mask: asked (or replayed) for a dataset, scanned, and applied to its year records.
// Position p of the mask stands for month (p - 1) mod 12 + 1 of the mask's calendar year
// (p - 1) div 12 + 1. A mask without "2" or "3" makes one variable of every used month; a mask
// with them sums ("2") or averages ("3") the months of each season up to that mark.
//
// Guards of this step:
// - a dataset with more variables than its block of the staging array, or than the data matrix
//   holds, stops the run with a message before anything is written past the block;
// - a mask that spans as many calendar years as the dataset has year records leaves no
//   climatic year: the run stops with a message naming the dataset;
// - the label is rebuilt from blanks for every mask applied and never grows past its length;
// - the most variables a dataset may have are shown in full, however many columns they take.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/dialogue.h"
#include "common/run_end.h"
#include "common/text.h"
#include "input/climate.h"

namespace lunvo {
namespace {

constexpr std::string_view kMonthLetters = "JFMAMJJASOND";

constexpr std::string_view kWidthLine = "(/1x,'The maximum number of climate variables per dataset is ',a)";
constexpr std::string_view kEnterLine = "(/1x,'Enter the climate mask (h for help, / to exit):')";
constexpr std::string_view kHeaderLine = "(/1x,a)";
constexpr std::string_view kMaskPrompt = "(\">\",$)";

constexpr std::string_view kLogCaption = "(1x,'Climate mask:')";
constexpr std::string_view kLogText = "(1x,a)";
constexpr std::string_view kLogMask = "(1x,60a1)";
constexpr std::string_view kListCaption = "(t10,'Climate mask:')";
constexpr std::string_view kListText = "(t10,a)";
constexpr std::string_view kListMask = "(t10,60a1)";
constexpr std::size_t kReplayTextLength = 300;

constexpr std::string_view kBadMask = "(/t5,'*** Bad mask! no months selected! ***')";
constexpr std::string_view kTooManyConsole = "(/T5,'*** TOO MANY CLIMATE VARIABLES (MAX = ',I5,') ***'/)";
constexpr std::string_view kTooManyListing = "(/T10,'*** TOO MANY CLIMATE VARIABLES (MAX = ',I5,') ***'/)";
constexpr std::string_view kBlockConsole =
    "(/t5,'*** Climate dataset ',i4,' (',a,') has ',i2,' variables: more than the ',i5,' per dataset ***'/)";
constexpr std::string_view kBlockListing =
    "(/t10,'*** Climate dataset ',i4,' (',a,') has ',i2,' variables: more than the ',i5,' per dataset ***'/)";
constexpr std::string_view kNoYearConsole =
    "(/t5,'*** Climate dataset ',i4,' (',a,') has ',i4,' year records: the mask leaves no climatic year ***'/)";
constexpr std::string_view kNoYearListing =
    "(/t10,'*** Climate dataset ',i4,' (',a,') has ',i4,' year records: the mask leaves no climatic year ***'/)";

// The month letters of five calendar years, one per mask position.
std::string month_header() {
  std::string h;
  for (int y = 0; y < CLIMATE_MASK_LENGTH / 12; ++y) h += kMonthLetters;
  return h;
}

// A mask line: the 60 positions, one "a1" item each.
std::string mask_line(std::string_view layout, const std::string& chars) {
  std::vector<Out> items;
  for (const char& c : chars) items.emplace_back(one_char(c));
  return format_items(layout, items);
}

void replay_mask(Io& io, ClimateMask& mask) {
  std::vector<std::string> cells(CLIMATE_MASK_LENGTH, std::string(1, ' '));
  std::vector<In> items;
  for (std::string& cell : cells) items.emplace_back(cell);
  replay_items(io, kLogMask, items);
  for (std::size_t p = 0; p < cells.size(); ++p) mask.chars[p] = cells[p][0];
}

// The block width as the width line shows it: three columns as a rule, more when the number
// needs them (1000 or more, with 24 datasets or fewer), never asterisks.
std::string width_text(int width) {
  std::string text = std::to_string(width);
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

bool season_end(char c) { return c != '0' && c != '1'; }

}  // namespace

bool scan_climate_mask(ClimateMask& mask) {
  const std::string& m = mask.chars;
  const std::size_t blank = m.find(' ');
  mask.length = static_cast<int>(blank == std::string::npos ? m.size() : blank);
  mask.span = mask.length > 0 ? (mask.length - 1) / 12 : 0;
  mask.first_pos = 0;
  mask.seasons = false;
  for (int p = 1; p <= mask.length; ++p) {
    const char c = m[static_cast<std::size_t>(p - 1)];
    if (c != '0' && mask.first_pos == 0) mask.first_pos = p;
    if (c == '2' || c == '3') mask.seasons = true;
  }
  mask.vars = 0;
  for (int p = 1; p <= mask.length; ++p) {
    const char c = m[static_cast<std::size_t>(p - 1)];
    if (c == '0') continue;
    if (!mask.seasons || season_end(c)) ++mask.vars;
  }
  return mask.first_pos > 0;
}

void ask_climate_mask(Io& io, ClimateMask& mask, int block_width) {
  const std::string header = month_header();
  if (io.replay()) {
    std::string text(kReplayTextLength, ' ');
    replay_read(io, kLogText, text);
    io.lst(kListText, text);
    blank(text);
    replay_read(io, kLogText, text);
    io.lst(kListText, text);
    replay_mask(io, mask);
  } else {
    std::string buffer;
    for (;;) {
      io.con(kWidthLine, width_text(block_width));
      io.con(kEnterLine);
      io.con(kHeaderLine, header);
      if (read_answer(io, Prompt{kMaskPrompt, CLIMATE_MASK_LENGTH, kStop | kHelp}, buffer) == Reply::kHelp) {
        climate_help(io);
        continue;
      }
      break;
    }
    mask.chars = buffer;
    io.lst(kListCaption);
    io.lst(kListText, header);
  }
  io.lst_write(mask_line(kListMask, mask.chars));
  if (!io.replay()) {
    io.log_write(fmt(kLogCaption));
    io.log_write(fmt(kLogText, header));
    io.log_write(mask_line(kLogMask, mask.chars));
  }
  if (!scan_climate_mask(mask)) {
    io.con(kBadMask);
    end_run(kStatusFailed);
  }
}

MaskedYears apply_climate_mask(Io& io, const ClimateMask& mask, const float* monthly, int records, int y0,
                               const MaskTarget& target, std::string& label) {
  if (mask.vars > target.var_capacity) {
    fail_with(io, kTooManyConsole, kTooManyListing, target.var_capacity);
  }
  if (mask.vars > target.block.cols) {
    fail_with(io, kBlockConsole, kBlockListing, target.dataset, title_line_text(target.title_line), mask.vars,
              target.block.cols);
  }
  const int years = records - mask.span;
  if (years < 1) {
    fail_with(io, kNoYearConsole, kNoYearListing, target.dataset, title_line_text(target.title_line), records);
  }
  if (years > target.block.ld) {
    throw std::logic_error("apply_climate_mask: more climatic years than the staging rows");
  }

  // The label: "M:" or "S:", the letter of every used month, ":" after every variable.
  const std::string header = month_header();
  label.assign(CLIMATE_LABEL_LENGTH, ' ');
  std::size_t at = 0;
  const auto put = [&](char c) {
    if (at < label.size()) label[at++] = c;
  };
  put(mask.seasons ? 'S' : 'M');
  put(':');
  for (int p = 1; p <= mask.length; ++p) {
    const char c = mask.chars[static_cast<std::size_t>(p - 1)];
    if (c == '0') continue;
    const bool ends_without = mask.seasons && c != '1' && c != '2' && c != '3';
    put(ends_without ? ' ' : header[static_cast<std::size_t>(p - 1)]);
    if (!mask.seasons || season_end(c)) put(':');
  }

  for (int y = 1; y <= years; ++y) {
    const float* months = monthly + static_cast<std::size_t>(y - 1) * 12;
    float sum = 0.0f;
    int count = 0;
    bool missing = false;
    float missing_value = 0.0f;
    int v = 0;
    const auto make = [&](float value) {
      ++v;
      target.block(y, v) = missing ? missing_value : value;
      sum = 0.0f;
      count = 0;
      missing = false;
    };
    for (int p = 1; p <= mask.length; ++p) {
      const char c = mask.chars[static_cast<std::size_t>(p - 1)];
      if (c == '0') continue;
      const float x = months[p - 1];
      ++count;
      if (x <= CLIMATE_MISSING) {
        missing = true;
        missing_value = x;
      }
      if (!mask.seasons) {
        make(x);
      } else if (c == '1') {
        sum += x;
      } else if (c == '2') {
        sum += x;
        make(sum);
      } else if (c == '3') {
        sum += x;
        make(sum / static_cast<float>(count));
      } else {
        make(sum);  // ends the season without this month's value
      }
    }
  }
  const int first_year = mask.first_pos <= 12 ? y0 + mask.span : y0;
  return MaskedYears{first_year, years, mask.vars};
}

}  // namespace lunvo
