/*
 * Defines the storage for the two static members of Gauge.
 */
#include "console_fixture.h"

namespace test {

engine::Ref<Gauge> Gauge::Instance;
int Gauge::total = 0;

}  // namespace test
