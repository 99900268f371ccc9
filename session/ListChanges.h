// What differs, car by car, between two versions of the lists: the lists a
// window shows and the lists on disk after another program changed them.
// A car is its eleven fields; a car held twice counts twice.
#pragma once

#include "cars/CarRecord.h"
#include "cars/CarStore.h"

#include <vector>

namespace velk {

// The cars of `from` that `to` lacks, in from's order: a car twice in from
// and once in to is in the result once.
std::vector<CarRecord> CarsLacking(const CarStore& from, const CarStore& to);

// The same for the cars of two lists together (a car moved from one list to
// the other is in neither result).
std::vector<CarRecord> CarsLacking(const CarStore& fromA, const CarStore& fromB,
                                   const CarStore& toA, const CarStore& toB);

// The index in store of the k-th car (counted from 0) equal to car, or -1.
int FindCar(const CarStore& store, const CarRecord& car, int k = 0);

// How many cars before index in store are equal to the car at index.
int EqualCarsBefore(const CarStore& store, int index);

}  // namespace velk
