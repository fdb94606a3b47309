// The case probe's name as the rename makes it and the recovery finds it again: in either
// letter case, for its own process only, and never a user's file that merely looks alike.
#include "engine/case_probe.h"

#include "engine/passing_name.h"

#include <gtest/gtest.h>

namespace {

TEST(CaseProbe, NameIsFoundAgainInEitherSpelling) {
    const std::string lower = CaseProbeName(4242, 7);
    EXPECT_EQ(lower, "zelumbar-4242-7-case-probe");
    EXPECT_EQ(UpperCaseProbeName(4242, 7), "ZELUMBAR-4242-7-CASE-PROBE");
    for (const std::string& name : {lower, UpperCaseProbeName(4242, 7)}) {
        EXPECT_TRUE(IsCaseProbeOf(name, 4242)) << name;
        EXPECT_TRUE(IsCaseProbe(name)) << name;
        EXPECT_FALSE(IsCaseProbeOf(name, 424)) << name;
    }
}

TEST(CaseProbe, OtherNamesAreNoProbe) {
    for (const char* name :
         {"case-probe", "zelumbar-4242--case-probe", "zelumbar-4242-x-case-probe",
          "zelumbar-4242-7-case-probe.jpg", "zelumbar-4242-7-my-case-probe",
          "zelumbar-4242-7-case-probe-", "IMG_0001.JPG"}) {
        EXPECT_FALSE(IsCaseProbeOf(name, 4242)) << name;
        EXPECT_FALSE(IsCaseProbe(name)) << name;
    }
    // A user's file named like the probe passes through its passing name as any other.
    const std::string passing = PassingName("case-probe.jpg", 4242, 7);
    EXPECT_FALSE(IsCaseProbe(passing));
}

} // namespace
