#include "stats/lagit.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

#include "common/capacity.h"
#include "common/dialogue.h"
#include "common/layout.h"
#include "common/run_end.h"
#include "common/text.h"

namespace lunvo {

namespace {

// Mask position (1-based) of offset t 0; position p stands for the offset p - kCentre.
constexpr int kCentre = MAX_LAGS + 1;
constexpr std::size_t kLabelLength = 8;        // "lag t-5 " .. "lag t+5 "
constexpr std::size_t kReplayTextLength = 80;  // a replayed mask heading line

constexpr std::string_view kSamePrompt = "(1x,'Same lag mask for each series? Y/N',t45,'==> ',$)";
constexpr std::string_view kSameLog = "(1x,'Same lag mask',t38,a)";
constexpr std::string_view kSameReplay = "(t38,a)";

constexpr std::string_view kHeading = "(/1x,'Enter the lag mask (h for help,',' / to exit):')";
constexpr std::string_view kScale = "(10x,'54321012345'/10x,'-----0+++++')";
constexpr std::string_view kHeadingLog = "(10x,'Lag Mask:'/10x,'54321012345'/10x,'-----0+++++')";
constexpr std::string_view kMaskPrompt = "(1x,'Var ',i3,' >',$)";
// The help shown for an answer of "h" or "H" alone, before the scale and the prompt again.
constexpr std::string_view kHelpText =
    "(/t5,'Each of the 11 positions stands for one year of the series, in the'"
    "/t5,'order of the scale: the lags t-5 to t-1, the year itself (t 0), then'"
    "/t5,'the leads t+1 to t+5. A 0 or a blank leaves a position unused; any'"
    "/t5,'other mark uses it, and each used position becomes a variable of its'"
    "/t5,'own. For example 00001100000 uses t-1 and t 0. A / ends the run.'/)";
constexpr std::string_view kAllLine = "(1x,'Var All',2x,11a1)";
constexpr std::string_view kVarLine = "(1x,'Var ',i3,2x,11a1)";

constexpr std::string_view kHeadingReplay = "(1x,a)";
constexpr std::string_view kFirstHeadingEcho = "(/1x,a)";
constexpr std::string_view kHeadingEcho = "(1x,a)";
constexpr std::string_view kMaskReplay = "(10x,11a1)";

constexpr std::string_view kReportHeading =
    "(/t10,'Lag mask applied to data:',t45,'54321012345'/t40,'Var',t45,'-----0+++++')";
constexpr std::string_view kReportAll = "(t40,'All',t45,11a1)";
constexpr std::string_view kReportVar = "(t40,i3,t45,11a1)";

constexpr std::string_view kTooMany = "(/t5,'*** Too many variables (',i3,') Only ',i3,' allowed ***'/)";
constexpr std::string_view kNoYearsConsole =
    "(/t5,'*** The lag masks leave no years: ',i4,' years, lags up to ',i1,', leads up to ',i1,' ***'/)";
constexpr std::string_view kNoYearsListing =
    "(/t10,'*** The lag masks leave no years: ',i4,' years, lags up to ',i1,', leads up to ',i1,' ***'/)";
constexpr std::string_view kNoVariablesConsole =
    "(/t5,'*** The lag masks mark no position: no variables are left ***'/)";
constexpr std::string_view kNoVariablesListing =
    "(/t10,'*** The lag masks mark no position: no variables are left ***'/)";

// A position holding "0" or a blank is unused; any other character marks it.
bool used(char c) { return c != '0' && c != ' '; }

bool used_at(const std::string& mask, int offset) {
  return used(mask[static_cast<std::size_t>(kCentre + offset - 1)]);
}

// A mask line: the layout's leading items (the series number, where there is one), then the 11
// positions, one "a1" item each.
std::string mask_line(std::string_view layout, const std::string& mask, const int* number = nullptr) {
  std::vector<Out> items;
  if (number != nullptr) items.emplace_back(*number);
  for (const char& c : mask) items.emplace_back(one_char(c));
  return format_items(layout, items);
}

// Replay: one mask line into the mask, position by position, taken as read.
void replay_mask(Io& io, std::string& mask) {
  std::array<std::string, LAG_MASK_LENGTH> cells;
  std::vector<In> items;
  for (std::string& cell : cells) {
    cell.assign(1, ' ');
    items.emplace_back(cell);
  }
  replay_items(io, kMaskReplay, items);
  for (std::size_t p = 0; p < cells.size(); ++p) mask[p] = cells[p][0];
}

// An answer of "h" or "H" and nothing else asks for help; a mask with an "h" among other
// positions is a mask like any other.
bool help_answer(const std::string& buffer) {
  return !buffer.empty() && is_letter(buffer[0], 'H') && buffer.find_first_not_of(' ', 1) == std::string::npos;
}

// Interactive: one typed mask. Blanks become "0"; a "/" anywhere ends the run. A help answer
// shows what the positions mean and asks for the same mask again; it is not logged.
void ask_mask(Io& io, int series, std::string& mask) {
  std::string buffer;
  for (;;) {
    io.con(kMaskPrompt, series);
    read_answer(io, Prompt{{}, LAG_MASK_LENGTH, kNoSpecial}, buffer);
    if (!help_answer(buffer)) break;
    io.con(kHelpText);
    io.con(kScale);
  }
  for (char& c : buffer) {
    if (c == ' ') c = '0';
    if (c == '/') stop_answer();
  }
  mask = buffer;
}

// The mask dialogue: fills the masks of series 1..vars (only the first when one mask serves
// all) and returns true when one mask serves all.
bool mask_dialogue(Io& io, int vars, std::vector<std::string>& masks) {
  const Step<char> same_step{
      .prompt = {kSamePrompt, 1, kNoSpecial},
      .conversion = {},
      .accept = {},
      .log = kSameLog,
      .replay = kSameReplay,
      .replayed = {},
  };
  char same = 'Y';
  if (io.replay() || vars > 1) {
    ask(io, same_step, same);
  } else {
    io.log_write(fmt(kSameLog, one_char(same)));  // one series: one mask, nothing to ask
  }
  const bool all = is_yes(same);
  const int count = all ? 1 : vars;

  if (io.replay()) {
    std::string text(kReplayTextLength, ' ');
    for (int line = 1; line <= 3; ++line) {
      text.assign(kReplayTextLength, ' ');
      replay_read(io, kHeadingReplay, text);
      io.con(line == 1 ? kFirstHeadingEcho : kHeadingEcho, text);
    }
    for (int i = 1; i <= count; ++i) {
      std::string& mask = masks[static_cast<std::size_t>(i - 1)];
      mask.assign(LAG_MASK_LENGTH, ' ');
      replay_mask(io, mask);
      io.con_write(all ? mask_line(kAllLine, mask) : mask_line(kVarLine, mask, &i));
    }
    return all;
  }

  io.con(kHeading);
  io.con(kScale);
  for (int i = 1; i <= count; ++i) {
    std::string& mask = masks[static_cast<std::size_t>(i - 1)];
    ask_mask(io, i, mask);
    if (i == 1) io.log_write(fmt(kHeadingLog));
    io.log_write(all ? mask_line(kAllLine, mask) : mask_line(kVarLine, mask, &i));
  }
  return all;
}

// The masks in the output listing; one mask for all is copied into every series' row here.
void report_masks(Io& io, int vars, bool all, std::vector<std::string>& masks) {
  const auto listing_line = [&io](const std::string& line) {
    if (io.listing.is_open()) io.listing.write(line);
  };
  io.lst(kReportHeading);
  if (all && vars >= 2) {
    listing_line(mask_line(kReportAll, masks[0]));
    for (int i = 2; i <= vars; ++i) masks[static_cast<std::size_t>(i - 1)] = masks[0];
    return;
  }
  for (int i = 1; i <= vars; ++i) listing_line(mask_line(kReportVar, masks[static_cast<std::size_t>(i - 1)], &i));
}

// The 8-character label of a window slot.
std::string lag_label(int offset) {
  std::string label = offset < 0 ? "lag t-" : offset > 0 ? "lag t+" : "lag t 0";
  if (offset != 0) label += static_cast<char>('0' + (offset < 0 ? -offset : offset));
  label.resize(kLabelLength, ' ');
  return label;
}

// One new variable: a series and the offset of its years.
struct NewVariable {
  int series = 0;
  int offset = 0;
};

}  // namespace

void lagit(Io& io, MatView source, DataSet& ds, std::vector<std::string>& masks) {
  assert(source.ld == ds.row_capacity() && source.cols >= ds.vars);
  assert(source.data != ds.data.view().data);
  assert(static_cast<int>(masks.size()) >= ds.vars && ds.years <= ds.row_capacity());
  const int vars = ds.vars;
  const int limit = ds.col_capacity();

  const bool all = mask_dialogue(io, vars, masks);
  report_masks(io, vars, all, masks);

  // The window: the furthest lag and the furthest lead of any series; t 0 counts for neither.
  int max_lag = 0;
  int max_lead = 0;
  int marked = 0;
  for (int i = 1; i <= vars; ++i) {
    const std::string& mask = masks[static_cast<std::size_t>(i - 1)];
    for (int lag = MAX_LAGS; lag >= 1; --lag) {
      if (used_at(mask, -lag)) {
        max_lag = std::max(max_lag, lag);
        break;
      }
    }
    for (int lead = MAX_LEADS; lead >= 1; --lead) {
      if (used_at(mask, lead)) {
        max_lead = std::max(max_lead, lead);
        break;
      }
    }
    for (int o = -MAX_LAGS; o <= MAX_LEADS; ++o) marked += used_at(mask, o) ? 1 : 0;
  }
  const int years = ds.years - max_lag - max_lead;

  // Masks that leave nothing to work with end the run here, before any data is moved.
  if (years < 1) {
    fail_with(io, kNoYearsConsole, kNoYearsListing, ds.years, max_lag, max_lead);
  }
  if (marked == 0) {
    fail_with(io, kNoVariablesConsole, kNoVariablesListing);
  }

  // The new variables, series by series, each from its furthest lag to its furthest lead. The
  // count is checked against the capacity before a series' variables are taken on.
  std::vector<NewVariable> made;
  for (int i = 1; i <= vars; ++i) {
    const std::string& mask = masks[static_cast<std::size_t>(i - 1)];
    int of_series = 0;
    for (int o = -max_lag; o <= max_lead; ++o) of_series += used_at(mask, o) ? 1 : 0;
    const int count = static_cast<int>(made.size()) + of_series;
    if (count > limit) {
      io.con(kTooMany, count, limit);
      end_run(kStatusFailed);
    }
    for (int o = -max_lag; o <= max_lead; ++o) {
      if (used_at(mask, o)) made.push_back({i, o});
    }
  }

  // Names and coordinates are built apart and copied at the end: a series' entries may be
  // needed after earlier series' new variables have taken their places.
  std::vector<std::string> names;
  std::vector<Coord> coords;
  names.reserve(made.size());
  coords.reserve(made.size());
  int k = 0;
  for (const NewVariable& v : made) {
    ++k;
    const std::size_t at = static_cast<std::size_t>(v.series - 1);
    names.push_back(lag_label(v.offset) + padded(ds.names[at], NAME_LENGTH).substr(kLabelLength));
    coords.push_back(ds.coords[at]);
    // New row r is the year first year + max_lag + r - 1; the value is that of year + offset.
    for (int r = 1; r <= years; ++r) ds.data(r, k) = source(r + max_lag + v.offset, v.series);
  }

  for (std::size_t j = 0; j < made.size(); ++j) {
    ds.names[j] = names[j];
    ds.coords[j] = coords[j];
  }
  ds.vars = static_cast<int>(made.size());
  ds.years = years;
  ds.first_year += max_lag;
}

std::vector<int> lag_sources(const std::vector<std::string>& masks, int series) {
  assert(static_cast<int>(masks.size()) >= series);
  // Every marked position lies inside the window, so walking all positions in order numbers the
  // variables as the window walk of `lagit` does.
  std::vector<int> sources;
  for (int i = 1; i <= series; ++i) {
    const std::string& mask = masks[static_cast<std::size_t>(i - 1)];
    for (int o = -MAX_LAGS; o <= MAX_LEADS; ++o) {
      if (used_at(mask, o)) sources.push_back(i);
    }
  }
  return sources;
}

}  // namespace lunvo
