// What the program answers when it is given an argument. It takes none: an
// argument never starts a run, opens no connection and calls no library
// function. /? (or -?, -h, --help) shows what a run does; --version (-v,
// /v) the version line; anything else is refused.
#ifndef WUK_ARGUMENTS_H
#define WUK_ARGUMENTS_H

// Exit status of a refused argument, apart from the run's 0 and 1.
constexpr int USAGE_ERROR = 2;

// Answers the arguments after the program's name (there is at least one)
// and returns the exit status.
int answer_arguments(int count, const char* const* arguments);

#endif
