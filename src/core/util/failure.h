// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QString>
#include <exception>

// What the failure stopped, where that changes how it is told.
enum class FailureDuring {
    Work,    // a step the program was taking while it runs
    StartUp, // the program's start: the start-up error window shows the text
};

// The text a user reads for a failure, in Swedish through tr: a CorvalaError
// (a file, a parse, the backend's HTTP status or its message, no connection)
// with its own message; anything else in general words that name its cause.
QString describeFailure(std::exception_ptr failure, FailureDuring during = FailureDuring::Work);
