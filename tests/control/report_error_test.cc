#include "control/report_error.h"

#include <gtest/gtest.h>

TEST(ReportError, TheReportNamesTheTextAndTheSiteInHexadecimal) {
  EXPECT_EQ(failure_report(Failure{53, 0x1a, 0xb2c, "", ""}),
            "\r\nFile not found in module TAVOKRGP at address 001A:0B2C\r\n");
}

TEST(ReportError, TheDiagnosticIsOneLineOfTheKnownParts) {
  EXPECT_EQ(diagnostic_line(Failure{53, 0, 0, "/bbs/tavok.txt", "no such file in /bbs"}),
            "tavok: /bbs/tavok.txt: File not found: no such file in /bbs\n");
  // Line ends in a name or a cause would split the line: they are shown escaped.
  EXPECT_EQ(diagnostic_line(Failure{64, 0, 0, "A\nB.ANS", "x\r\ny"}),
            "tavok: A\\x0aB.ANS: Bad file name: x\\x0d\\x0ay\n");
  // The parts that a failure does not know are left out.
  EXPECT_EQ(diagnostic_line(Failure{5, 0, 0, "", ""}), "tavok: Illegal function call\n");
  EXPECT_EQ(diagnostic_line(Failure{5, 0, 0, "", "why"}), "tavok: Illegal function call: why\n");
}
