// The nandjob command line, callable in-process so that tests drive it as a
// user does and see its exit status and its output.
//
//   nandjob run JOB.json [--out DIR]   run a job; exit 0 all devices passed,
//                                      1 any failed, 2 the job could not run
//   nandjob schemes                    list the registered schemes
#pragma once

#include <ostream>

namespace nandjob {

// progress: write a progress line to err while long operations run.
int NandJobMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress);

}  // namespace nandjob
