// The collision pass: for each pair of the collision pair list, the
// instances of the first object that touch instances of the second get the
// collision event of each with the other, solids being put back first.
//
// A broad phase keeps the pass from testing every instance pair: the second
// object's instances are binned by bounding box into a spatial hash, and each
// instance of the first object is tested only against those sharing a cell,
// in instance-list order. The hash is rebuilt after any event, since event
// code may move instances.
//
// Thread: main thread only.
#pragma once

void HandleCollision();
