#include "upgrader/common/timer.h"
#include "upgrader/daemon/application.h"

int main(int argc, char** argv) {
  upgrader::common::MainLoopTimer timer;
  return upgrader::daemon::run_application(argc, argv, timer);
}
