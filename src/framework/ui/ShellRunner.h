#pragma once
// Runs a program with an argument list through QProcess (never a shell, so no argument is ever
// reinterpreted), with a time limit and a cap on the output it keeps.

#include "framework/ui/ShellTypes.h"

namespace framework {

ShellResult RunProgramWithLimits(const QString& program, const QStringList& args,
                                 const ShellOptions& options);

} // namespace framework
