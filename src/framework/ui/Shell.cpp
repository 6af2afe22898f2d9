/*
 * Runs a program through Services and keeps only the latest result.
 */
#include "framework/ui/Shell.h"

#include "framework/ui/Services.h"

namespace framework {

void Shell::Execute(const QString& program, const QStringList& args) {
    last_ = Services::RunProgram(program, args, options_);
}

} // namespace framework
