/*
 * Runs the agent and turns its outcome into the exit status: a failure that the agent recorded
 * overrides the status that run returned.
 */
#include <libintl.h>

#include <cstdlib>

#include "location-agent/agent.h"

int main(int argc, char** argv) {
  bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
  try {
    const auto agent = ag::Agent::create();
    const int status = agent->run(argc, argv);
    return agent->failed() ? EXIT_FAILURE : status;
  } catch (const Glib::Error& error) {
    g_printerr("tirel-agent-geoclue2: %s\n", error.what().c_str());
    return EXIT_FAILURE;
  }
}
