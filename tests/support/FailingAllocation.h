// Memory that runs out on demand, for the tests of one executable: its global operator new is
// replaced by one that can be told to fail a chosen allocation.
#pragma once

namespace hl::test {

// Makes the n-th allocation through operator new from now on (1: the next one) throw
// std::bad_alloc, once; 0 disarms.
void FailAllocationAfter(long n);

// True when the armed failure has been thrown since the last FailAllocationAfter.
bool AllocationFailed();

} // namespace hl::test
