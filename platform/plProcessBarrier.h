// A barrier that one thread raises for every running thread of the process.
//
// Two threads that must not both be inside something can each store their
// flag and then look at the other's; without a full barrier between the
// store and the load both may look too early. One side that passes often
// (the owner of a device, a heap lock's usual holder) then puts only a
// compiler fence there, and the side that comes seldom raises this barrier
// after its store: afterwards either the frequent side sees its flag, or it
// sees the frequent side's.
#pragma once

// True where the system offers the barrier (asked once); without it the
// frequent side must take a lock as the others do.
bool plProcessBarrierAvailable();
// Every thread of the process running now passes a full memory barrier
// before this returns. Only where plProcessBarrierAvailable.
void plProcessBarrier();
