/*
 * Runs the opening dialogue of a run and stores the answers in RunOptions. It shows the capacity
 * notice, ends the run if the start answer begins with "/", and creates the listing. It then asks
 * the log-mode, save and southern-hemisphere questions, repeating all three while the southern
 * question is answered "back", and asks the title last. Each question is a Step passed to ask,
 * which holds the prompt, the acceptance rule, the log line and the replay layout, so the same
 * code serves typed and replayed answers.
 */
#include "main/startup.h"

#include "common/capacity.h"
#include "common/dialogue.h"
#include "common/run_end.h"

namespace lunvo {
namespace {

void show_notice(Io& io) {
  io.con("(/1x,'Lunvo December/28/2011 **************************************')");
  io.con("(/2x,'This program is currently dimensioned to process up to ',)");
  // The three capacity constants fill the three i5 fields in order, and MAX_PREDICTAND_YEARS fills
  // the single I5 of the next line.
  io.con("(2x,i5,' predictors of length',I5,' and ',I5,' predictands')", MAX_PREDICTORS,
         MAX_PREDICTOR_YEARS, MAX_PREDICTANDS);
  io.con("(2x,'of length',I5,'. Each number of variables includes the')", MAX_PREDICTAND_YEARS);
  io.con("(2x,'original input plus any lags or leads generated from them')");
  io.con("(2x,'Thus, if no lags or leads are used, this represents the')");
  io.con("(2x,'maximum number of predictors and predictands that can be')");
  io.con("(2x,'read in. If the maximum number of lags (5) and leads (5)')");
  io.con("(2x,'per variable is used, the number of input predictors is ')");
  io.con("(2x,I5,' and input predictands is ',I5,'. Keep this in mind.')",
         MAX_INPUT_PREDICTORS_LAGGED, MAX_INPUT_PREDICTANDS_LAGGED);
  io.con("(2x,'If you have too much data, enter / exit. Otherwise, hit')");
  io.con("(2x,'<RET> to continue on to greater glory with PC regression.')");
}

// The log-mode question and what follows from it: the old log file (replay) or a log file
// created afresh (interactive).
void choose_log_mode(Io& io) {
  std::string answer;
  for (;;) {
    read_answer(io, {"(/1x,'Read commands from log file? Y/N',t45,'==> ',$)", 1, kStop}, answer);
    // Any first character other than a yes or 'N' asks the question again, so only these two
    // answers leave the loop.
    if (is_yes(answer[0]) || is_letter(answer[0], 'N')) break;
  }
  if (is_yes(answer[0])) {
    io.log.close();  // a second pass that turns to replay writes no more log lines
    std::string name;
    // The name is asked again until the old log file opens, so a mistyped name never ends the run.
    do {
      read_answer(io, {"(/1x,'Enter your old log file name',t45,'==> ',$)", FILE_NAME_LENGTH, kNoSpecial},
                  name);
    } while (!io.old_log.open(name));
    io.set_replay(true);
    io.con("(1x,'Old log file opened: ',a)", name);
    io.lst("(/t10,'Old log file opened:',t45,a)", name);
  } else {
    io.set_replay(false);
    io.log.create(kLogName);  // created afresh, also on a second pass
    io.con("(1x,'New log file opened: lunvoosx_log.txt')");
    io.lst("(/t10,'New log file opened:',t45,'lunvoOSX_log.txt')");
  }
}

void ask_save(Io& io, RunOptions& opt) {
  const Step<char> save{
      .prompt = {"(/1x,'Save intermediate output files? Y/<N>',t45,'==> ',$)", 1, kStop},
      .conversion = {},
      .accept = [](char& c) {
        // This accept never rejects, so the prompt is answered once, and any answer that is not a
        // yes is stored as 'n'.
        if (!is_yes(c)) c = 'n';
        return true;
      },
      .log = "(1x,'Save intermediate output:',t38,a)",
      .replay = "(t38,a)",
      .replayed = [](char& c) {
        if (!is_yes(c)) c = 'N';
      },
  };
  ask(io, save, opt.save);
  if (opt.save_intermediate()) {
    io.lst("(t10,'Intermediate output files will be saved')");
  } else {
    io.lst("(t10,'Intermediate output files will not be saved')");
  }
}

// The southern-hemisphere answer and its variable set, logged together once both are settled.
// Returns false for a back answer at the first of them (back to the log-mode question).
bool ask_south(Io& io, RunOptions& opt) {
  const Step<char> south{
      .prompt = {"(1x,'Any southern hemisphere tree rings? Y/N:',t45,'==> ',$)", 1, kStop | kBack},
      .conversion = {},
      .accept = [](char& c) {
        if (!is_yes(c)) c = 'n';
        return true;
      },
      .log = "(1x,'Southern hemisphere tree rings:',t38,a)",
      .replay = "(t38,a)",
      .replayed = [](char& c) {
        if (!is_yes(c)) c = 'n';
      },
  };
  const Step<int> set{
      .prompt = {"(1x,'Enter which variable set:'/4x,'predictors   (1)'/4x,'predictands  (2)',t45,'==> ',$)",
                 1, kStop | kBack},
      .conversion = "(i1)",
      .accept = [](int& v) { return v == 1 || v == 2; },
      .log = {},
      .replay = "(t38,i1)",
      .replayed = {},
  };
  // The southern answer and its set line are collected here and written once by commit after the
  // loop. Calling clear at each retry drops the lines of an abandoned attempt.
  LogGroup group(io);
  for (;;) {
    group.clear();
    // A "no" answer, or a retry after "back" at the set question, leaves 0 here, so neither
    // listing branch after the loop fires for it.
    opt.south_set = 0;
    if (ask(io, south, opt.south, &group) == Reply::kBack) return false;
    if (!is_yes(opt.south)) break;
    // "Back" at the set question returns to the southern question, not to the log-mode question.
    if (ask(io, set, opt.south_set) == Reply::kBack) continue;
    // The set step's accept admits only 1 or 2, so at most one of these two lines is added.
    if (opt.south_set == 1) group.add("(1x,'Predictor set:',t38,i1)", opt.south_set);
    if (opt.south_set == 2) group.add("(1x,'Predictand set:',t38,i1)", opt.south_set);
    break;
  }
  group.commit();
  if (is_yes(opt.south) && opt.south_set == 1) {
    io.lst("(/t10,'Southern hemisphere tree ','rings are predictors:'/t10,'First year of predictors ','will be shifted forward one year')");
  } else if (is_yes(opt.south) && opt.south_set == 2) {
    io.lst("(/t10,'Southern hemisphere tree ','rings are predictands:'/t10,'First year of predictors ','will be shifted backward one year')");
  }
  return true;
}

void ask_title(Io& io, RunOptions& opt) {
  const Step<std::string> title{
      .prompt = {"(/1x,'Title: ',$)", TITLE_LENGTH, kStop},
      .conversion = {},
      .accept = {},
      .log = "(1x,'Title:',t35,a50)",
      .replay = "(t35,a50)",
      .replayed = {},
  };
  ask(io, title, opt.title);
  // A replayed title is never typed, so it is echoed to the console. An interactive title is
  // already visible there.
  if (io.replay()) io.con("(/1x,'Title: ',a50)", opt.title);
  io.lst("(/t10,'Title: ',a65)", opt.title);
}

}  // namespace

void startup(Io& io, RunOptions& opt) {
  show_notice(io);
  const std::string start = io.read_console_line();
  // The check comes before the listing is created, so a "/" answer ends the run without making a
  // listing file.
  if (!start.empty() && start[0] == '/') end_run(kStatusDone, "BAILOUT TIME");
  io.listing.create(kListingName);

  // When ask_south returns false, the log mode and the save answer are asked again.
  // choose_log_mode then closes or recreates the log for the new pass.
  do {
    choose_log_mode(io);
    ask_save(io, opt);
  } while (!ask_south(io, opt));
  ask_title(io, opt);
}

}  // namespace lunvo
