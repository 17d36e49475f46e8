#include "main/dataset_stage.h"


#include "common/dialogue.h"
#include "common/run_end.h"
#include "input/readers.h"
#include "main/intermediate.h"

namespace lunvo {
namespace {

struct RoleTexts {
  std::string_view prompt;
  std::string_view echo;
  std::string_view listing;
  std::string_view name;  // the data set's name in messages
};

RoleTexts texts_of(Role role) {
  if (role == Role::kPredictor) {
    return {"(/1x,'Enter your predictor file name',t45,'==> ',$)", "(/1x,'The predictor data:',2x,a)",
            "(/t10,'The predictor data file:',t45,a)", "predictor"};
  }
  return {"(/1x,'Enter your predictand file name',t45,'==> ',$)", "(/1x,'The predictand data:',2x,a)",
          "(/t10,'The predictand data file:',t45,a)", "predictand"};
}

// The name step, repeated until the file opens. Every name tried is logged before the file
// is opened, so a replay tries the same names in the same order.
void open_data_file(Io& io, const RoleTexts& texts, InFile& file, std::string& name) {
  const Step<std::string> step{
      .prompt = {texts.prompt, FILE_NAME_LENGTH, kNoSpecial},
      .conversion = {},
      .accept = {},
      .log = "(1x,'File name:',t35,a)",
      .replay = "(t35,a)",
      .replayed = {},
  };
  do {
    ask(io, step, name);
    if (io.replay()) io.con(texts.echo, name);
  } while (!file.open(name));
  io.lst(texts.listing, name);
}

}  // namespace

void read_dataset(Io& io, Run& run, Role role) {
  const RoleTexts texts = texts_of(role);
  DataSet& ds = role == Role::kPredictor ? run.x : run.y;
  InFile& file = role == Role::kPredictor ? io.predictor_file : io.predictand_file;
  std::string name(FILE_NAME_LENGTH, ' ');
  open_data_file(io, texts, file, name);

  readit(io, ds, run.work.view(), file, run.input);
  file.close();

  // A data set without variables or years cannot go on to the later stages.
  if (ds.vars < 1 || ds.years < 1) {
    fail_with(io, "(/t5,'*** The ',a,' data set holds no variables or no years ***'/)",
              "(/t10,'*** The ',a,' data set holds no variables or no years ***'/)", texts.name);
  }

  if (run.options.save_intermediate()) {
    write_intermediate(intermediate_name(role, ds.type, ""), ds, kRawYearRecord);
  }
  if (ds.type == kClimate) heads(ds);

  if (role == Role::kPredictand) {
    for (int j = 1; j <= ds.vars; ++j) {
      for (int i = 1; i <= ds.years; ++i) run.raw_y(i, j) = ds.data(i, j);
    }
  }
}

}  // namespace lunvo
