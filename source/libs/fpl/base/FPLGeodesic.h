// Distances and azimuths directly on latitude/longitude: a flat-earth
// approximation, a short-line form of Robbins' formulas, and Robbins'
// normal-section formulas with their series correction on the ellipsoid.
// Points are latitude, longitude in radians and height in metres.
#pragma once

#include "libs/fpl/base/FPLTypes.h"

// cosLat: the cosine of latitude to use, or 1e308 for the first point's.
double FPL_ApproximateTrigDistance(const LLAPoint* p1, const LLAPoint* p2, double cosLat);
double FPL_ApproximateTrigReverse(const LLAPoint* p1, const LLAPoint* p2, double* distance, double cosLat);
LLAPoint* FPL_ApproximateTrigForward(LLAPoint* out, const LLAPoint* start, double bearing, double distance,
                                     double cosLat);
double FPL_RobbinsReverseApproximation(const LLAPoint* p1, const LLAPoint* p2, double* distance);
double FPL_RobbinsAzimuthApproximation(const LLAPoint* p1, const LLAPoint* p2);
void FPL_RobbinsAzimuths(const LLAPoint* p1, const LLAPoint* p2, double* forward, double* reverse);
double FPL_RobbinsReverse(const LLAPoint* p1, const LLAPoint* p2, double* forward, double* reverse,
                          double* distance);
LLAPoint* FPL_RobbinsForwardApproximation(LLAPoint* out, const LLAPoint* start, double azimuth, double distance);
LLAPoint* FPL_RobbinsForward(LLAPoint* out, const LLAPoint* start, double azimuth, double distance);
// Prints the routines' results beside the expected separations.
void FPL_RobbinsReverseTest();
