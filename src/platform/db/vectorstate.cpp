#include "platform/db/vectorstate.h"

#include <sqlite3.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace platform::db {

namespace {

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) int clearUpperHalves(void *)
{
    _mm256_zeroupper();
    return 0; // go on with the statement
}

bool hasAvx()
{
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}
#endif

// The statement's program instructions between two clearings: a clearing
// costs about a cycle, an instruction of the program tens of them.
constexpr int kInstructions = 256;

} // namespace

void keepVectorUnitClear(sqlite3 *db)
{
#if defined(__x86_64__) || defined(__i386__)
    if (db && hasAvx())
        sqlite3_progress_handler(db, kInstructions, clearUpperHalves, nullptr);
#else
    (void)db;
#endif
}

} // namespace platform::db
