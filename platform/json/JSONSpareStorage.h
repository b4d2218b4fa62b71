// The chunks that released JSON trees leave for the next parse, as the
// benchmarks see them. The program itself never calls this: the pool looks
// after itself.
#pragma once

// Hands the storage that released trees left for the next parse back to the
// allocator: the next parse then starts cold, as the first reply after a
// quiet spell does, or as every parse would without the pool.
void DropSpareJSONStorage() noexcept;
