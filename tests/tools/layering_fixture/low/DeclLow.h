/*
 * Declares fixtureRaised() for low, while high/DefinesRaised.cpp holds its body.
 */
#pragma once
int fixtureRaised();
