// The data-format menu: which data kind the file holds, then the coordinate source dialog and
// the reader of that kind.
#include <array>
#include <string_view>

#include "common/dialogue.h"
#include "common/run_end.h"
#include "input/readers.h"

namespace lunvo {
namespace {

// One log line for each menu option, indexed by option minus one; each shows the chosen number at
// column 35.
constexpr std::array<std::string_view, 5> kOptionLog = {
    "(1x,'Raw ring width option:',t35,i4)", "(1x,'Tree-ring index option:',t35,i4)",
    "(1x,'Climate data option:',t35,i4)",   "(1x,'Sequential data option:',t35,i4)",
    "(1x,'Casewise data option:',t35,i4)",
};

int ask_data_type(Io& io) {
  const Step<int> menu{
      .prompt = {"(/1X,'The data format options are:'/"
                 "4x,'Raw ring width data      (1)'/"
                 "4x,'Tree-ring index data     (2)'/"
                 "4x,'Monthly climate data     (3)'/"
                 "4x,'Data stored by series    (4)'/"
                 "4x,'Data stored casewise     (5)',t45,'==> ',$)",
                 1, kStop},
      .conversion = "(I1)",
      .accept = [](int& v) { return v >= 1 && v <= 5; },
      .log = {},
      .replay = "(T35,I4)",
      .replayed = {},
  };
  int option = 0;
  ask(io, menu, option);
  // The option line is written to the log only when the run is not replaying; the menu step logs
  // nothing itself, since its log is empty.
  if (!io.replay()) io.log_write(fmt(kOptionLog[static_cast<std::size_t>(option - 1)], option));
  return option;
}

}  // namespace

void readit(Io& io, DataSet& ds, MatView work, InFile& file, InputState& state) {
  const int option = ask_data_type(io);
  if (option < 1 || option > 5) {
    // A replayed option outside the menu would leave the data set as it was; stop instead.
    fail_with(io, "(/t5,'*** Data format option ',i4,' is not one of 1 to 5 ***'/)", "(/t10,'*** Data format option ',i4,' is not one of 1 to 5 ***'/)", option);
  }
  ds.type = option;
  // Each branch runs the kind's coordinate dialog before its reader, so the code kept in the state
  // is current when the tree and climate readers take it; any option no case names reaches the
  // casewise branch.
  switch (option) {
    case kRingWidths:
    case kTreeIndices:
      state.coord_code = trcoords(io, ds.coords, state.file_name, state.coords);
      trees(io, ds, work, file, state.coord_code);
      break;
    case kClimate:
      state.coord_code = climcoords(io, ds.coords, state.file_name, state.coords);
      climate(io, ds, work, file, state.coord_code, state.climate);
      break;
    case kSeries:
      state.coord_code = seriescoords(io, ds.coords, state.file_name, state.coords);
      // The series and casewise readers take the shared work lists instead of the coordinate code.
      series(io, ds, file, state.lists);
      break;
    default:
      state.coord_code = casecoords(io, ds.coords, state.file_name, state.coords);
      cases(io, ds, work, file, state.lists);
      break;
  }
}

}  // namespace lunvo
