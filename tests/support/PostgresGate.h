// Tests of the nginx + PostgreSQL stack need a PostgreSQL server, which
// pg_virtualenv provides (it sets PGHOST). By hand, without one, such a test
// is skipped with one line saying how to run it; where every test must run
// (scripts/test and CI set SMSJOBS_REQUIRE_POSTGRES=1) it fails instead, so
// that nothing is skipped silently where it counts.
#pragma once

#include <gtest/gtest.h>

#include <QtGlobal>

#include "tests/support/ReferenceService.h"

enum class TPostgresGate { Run, Skip, Fail };

inline TPostgresGate PostgresGateFor(TServiceStack stack) {
    if (stack != TServiceStack::NginxPostgres || !qEnvironmentVariableIsEmpty("PGHOST")) {
        return TPostgresGate::Run;
    }
    return qEnvironmentVariable("SMSJOBS_REQUIRE_POSTGRES") == QLatin1String("1")
               ? TPostgresGate::Fail
               : TPostgresGate::Skip;
}

inline constexpr char kNoPostgres[] =
    "no PostgreSQL server (PGHOST is unset): run `pg_virtualenv -t ctest --preset default` "
    "or scripts/test";

// Skips or fails the current test (or its SetUp) when `stack` cannot run here.
// A build whose tests cannot run the stack at all (ServiceStackMissing)
// skips it with that reason, whatever the variables say.
#define SMSJOBS_NEED_STACK(stack)                                                             \
    do {                                                                                      \
        if (const char* missing = ServiceStackMissing(stack)) {                               \
            GTEST_SKIP() << missing;                                                          \
        }                                                                                     \
        switch (PostgresGateFor(stack)) {                                                     \
            case TPostgresGate::Skip:                                                         \
                GTEST_SKIP() << kNoPostgres;                                                  \
            case TPostgresGate::Fail:                                                         \
                FAIL() << kNoPostgres << "; SMSJOBS_REQUIRE_POSTGRES=1 makes this a failure"; \
            case TPostgresGate::Run:                                                          \
                break;                                                                        \
        }                                                                                     \
    } while (false)
