/*
 * Builds the tree of veskctl commands as plain data, without calling the daemon. One helper per
 * group returns its rows, which pair a name, help, flags and arity with the action to run; RootCmd
 * joins the groups and adds top-level aliases. Flags point at members of Options, which the
 * actions read once a command runs. Summaries and flag usages are string views, so the text behind
 * them must outlive the tree.
 */
#include "vesk/cli/client/commands.h"

#include "vesk/cli/client/actions.h"
#include "vesk/i18n/i18n.h"

namespace vesk::cli::client {
namespace {

using i18n::Translate;

// Shared by boot update-menu and state save, so that both set the same member of Options. The type
// of the member pointer picks the alternative held by Flag::field: a bool gives a Switch, which
// takes no value.
Flag autoFlag() {
  return {"--auto", "", &Options::automatic,
          Translate("Signal this is an automated request triggered by script")};
}

// The --print-changes flag sits on the group, so prepare and commit both take it without listing
// it; their actions read it through one helper. A row that sets no arity keeps the default of 0 to
// 0, so these sub-commands take no arguments.
Command bootCmd() {
  return {
      .use = "boot COMMAND",
      .summary = Translate(
          "Ensure that the right datasets are ready to be mounted and committed during early boot"),
      .hidden = true,
      .flags = {{"--print-changes", "-p", &Options::print_changes,
                 Translate("Display if any zfs datasets have been modified to boot")}},
      .children = {
          {.use = "prepare",
           .summary = Translate(
               "Prepare boot by ensuring correct system and user datasets are switched on and off"),
           .run = bootPrepare},
          {.use = "commit",
           .summary = Translate("Commit system and user datasets states as a successful boot"),
           .run = bootCommit},
          {.use = "update-menu",
           .summary = Translate("Update system boot menu"),
           .run = updateBootMenu,
           .flags = {autoFlag()}},
          {.use = "update-lastused",
           .summary = Translate("Update last used timestamp"),
           .run = updateLastUsed},
      }};
}

// AtMost(1) lets show run without an id, and the request then carries none. A row's name is the
// part of its use text before the first space, so "show [MachineID]" is looked up as "show", by
// RegisterAlias too.
Command machineCmd() {
  return {.use = "machine COMMAND",
          .summary = Translate("Machine management"),
          .children = {
              {.use = "show [MachineID]",
               .summary = Translate("Shows the status of the machine."),
               .run = show,
               .arity = AtMost(1),
               .flags = {{"--full", "", &Options::full,
                          Translate("Give more detail informations on each machine.")}}},
              {.use = "list",
               .summary = Translate("List all the machines and basic information."),
               .run = list},
          }};
}

// The loglevel row must keep Exactly(1), because loggingLevel reads arguments[0] without looking
// at the count. Its "0|1|2" is help text only: the client accepts any integer. The defaults for
// trace type and output are likewise only described here; trace.cpp applies them when the options
// are empty, so both places must change together.
Command serviceCmd() {
  return {
      .use = "service COMMAND",
      .summary = Translate("Service management"),
      .children = {
          {.use = "stop", .summary = Translate("Stops vesk daemon."), .run = daemonStop},
          {.use = "dump",
           .summary = Translate("Dumps the current state of vesk."),
           .run = dumpService},
          {.use = "loglevel 0|1|2",
           .summary = Translate("Sets the logging level of the daemon."),
           .run = loggingLevel,
           .arity = Exactly(1)},
          {.use = "refresh", .summary = Translate("Refreshes machines states."), .run = refresh},
          {.use = "trace",
           .summary = Translate("Start profiling until you exit this command yourself or when "
                                "duration is done. Default is CPU profiling with a 30s timeout."),
           .run = trace,
           .flags = {{"--output", "-o", &Options::trace_output,
                      Translate("Dump the trace to a file. Default is ./vesk.<trace-type>.pprof")},
                     {"--type", "-t", &Options::trace_type,
                      Translate("Type of profiling cpu or mem. Default is cpu.")},
                     {"--duration", "", &Options::trace_duration,
                      Translate("Duration of the capture. Default is 30 seconds.")}}},
          {.use = "reload",
           .summary = Translate("Reloads daemon configuration."),
           .run = reloadConfig},
          {.use = "gc",
           .summary = Translate("Run daemon state saves garbage collection."),
           .run = gc,
           .flags = {{"--all", "-a", &Options::all,
                      Translate(
                          "Collects all the datasets including manual snapshots and clones.")}}},
          {.use = "status",
           .summary = Translate("Shows the status of the daemon."),
           .run = daemonStatus},
      }};
}

// Both rows bind --system and --user to the same members of Options, but list them separately
// because the help differs. Rules between flags can't be expressed in a row, so the actions check
// them: --system excludes --user, and --no-update-bootmenu needs --system. AtMost(1) also lets
// remove through with no argument, which removeState then refuses with its own message.
Command stateCmd() {
  return {
      .use = "state COMMAND",
      .summary = Translate("Machine state management"),
      .children = {
          {.use = "save [state id]",
           .summary = Translate("Saves the current state of the machine. By default it saves only "
                                "the user state. state_id is generated if not provided."),
           .run = saveState,
           .arity = AtMost(1),
           .flags = {{"--system", "-s", &Options::system,
                      Translate("Save complete system state (users and system)")},
                     {"--user", "-u", &Options::user,
                      Translate("Save the state for a given user or current user if empty")},
                     {"--no-update-bootmenu", "", &Options::no_update_bootmenu,
                      Translate("Do not update bootmenu on system state save")},
                     autoFlag()}},
          {.use = "remove [state id]",
           .summary = Translate("Remove the current state of the machine. By default it removes "
                                "only the user state if not linked to any system state."),
           .run = removeState,
           .arity = AtMost(1),
           .flags = {{"--system", "-s", &Options::system,
                      Translate("Remove system state (system and users linked to it)")},
                     {"--user", "-u", &Options::user,
                      Translate("Remove the state for a given user or current user if empty")},
                     {"--force", "-f", &Options::force,
                      Translate("Force removing, even if dependencies are found")},
                     {"--dry-run", "", &Options::dry_run,
                      Translate("Dry run, will not remove anything")}}},
      }};
}

// The order of words in each use text is the order in which the action reads its arguments: user
// then home for create, old then new home for set-home. The exact arities guarantee that those
// positions exist.
Command userdataCmd() {
  return {
      .use = "userdata COMMAND",
      .summary = Translate("User datasets creation and rename"),
      .hidden = true,
      .children = {
          {.use = "create USER HOME_DIRECTORY",
           .summary = Translate(
               "Create a new home user dataset via an user dataset (if doesn't exist) creation"),
           .run = createUserData,
           .arity = Exactly(2)},
          {.use = "set-home OLD_HOME NEW_HOME",
           .summary =
               Translate("Rename a user's home directory via renaming corresponding user dataset"),
           .run = changeHomeOnUserData,
           .arity = Exactly(2)},
          {.use = "dissociate USER",
           .summary =
               Translate("dissociate current user data from current system but preserve history"),
           .run = dissociateUser,
           .arity = Exactly(1),
           .flags = {{"--remove", "-r", &Options::remove_home,
                      Translate(
                          "Empty home directory content if not associated to any machine state")}}},
      }};
}

}  // namespace

// The root has no run, so it acts as a group and needs a sub-command. Its children are added step
// by step, because an alias can be made only from a group that is already in the tree.
Command RootCmd() {
  Command root{
      .use = "veskctl COMMAND",
      .summary = Translate("Control vesk, the manager of system states on ZFS"),
      .description = std::string(Translate(
          "Vesk keeps states of each installed system and of each user's data, as ZFS\n"
          "snapshots and clones. Any saved system state can be started from the boot menu,\n"
          "with the users' data of today or of that time."))};

  // Suggestions for a mistyped command come in this order.
  root.children = {bootCmd(), machineCmd()};
  // The machine group must be in root.children by now, since RegisterAlias dereferences what it
  // finds there. This makes "veskctl list" run the same action as "veskctl machine list",
  // described in English as "Alias of veskctl machine list".
  RegisterAlias(root, "machine", "list");
  RegisterAlias(root, "machine", "show");
  root.children.push_back(serviceCmd());
  root.children.push_back(stateCmd());
  // The alias is a copy, flags included, so "veskctl save --system" works like "veskctl state save
  // --system". A later change to the state group would not reach it.
  RegisterAlias(root, "state", "save");
  root.children.push_back(userdataCmd());
  root.children.push_back({.use = "version",
                           .summary = Translate("Returns version of client and server"),
                           .run = getVersion});
  return root;
}

}  // namespace vesk::cli::client
