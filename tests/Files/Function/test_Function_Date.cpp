// The date built-ins against Python (date_oracle.py: datetime, calendar.timegm,
// time.mktime and time.strftime) under TZ=UTC and TZ=Europe/Copenhagen, with
// the local and the UTC setting, on a grid of 1970-2037 across month ends and
// the days daylight saving changes; the edge cases of the values themselves;
// the date strings in the C.UTF-8 and de_DE.UTF-8 locales without a single
// setlocale call (the program is linked with -Wl,--wrap=setlocale); and the
// current date of the built-in variables in a booted game.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Variable/Variable_Access.h"
#include "FunctionTestSupport.h"
#include "support/MiniWorld.h"
#include "support/SetlocaleCount.h"

namespace {

using fntest::CallReal;
using fntest::CallText;
using fntest::Real;

constexpr const char* kInvalid = "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect";

// Sets an environment variable for the life of the object (TZ is applied at once).
class Env {
  public:
    Env(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv(name, value, 1);
        tzset();
    }
    ~Env() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
        tzset();
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// The lines date_oracle.py answers for mode, one a case.
std::vector<std::string> DateOracle(const char* mode, const std::vector<std::string>& cases) {
    char path[] = "/tmp/quill_date_oracle_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        std::ofstream in(path);
        for (const std::string& c : cases) in << c << '\n';
    }
    const RunResult run = RunProgram("python3", std::string(std::getenv("QUILL_TEST_SOURCE_DIR")) +
                                                    "/tests/Files/Function/date_oracle.py " + mode + " < " + path);
    std::remove(path);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::string> lines;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    EXPECT_EQ(lines.size(), cases.size());
    return lines;
}

struct Fields {
    int y, mo, d, h, mi, s;
};

// Month ends (the last day, the first, and the day after the last, which
// the conversion carries into the next month) and the last eight days of
// March and October about the hours daylight saving changes at, every year.
std::vector<Fields> Grid() {
    std::vector<Fields> grid;
    for (int y = 1970; y <= 2037; ++y) {
        for (int mo = 1; mo <= 12; ++mo) {
            const int last = mo == 2 ? ((y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 29 : 28)
                                     : (mo == 4 || mo == 6 || mo == 9 || mo == 11 ? 30 : 31);
            grid.push_back({y, mo, 1, 0, 0, 0});
            grid.push_back({y, mo, last, 23, 59, 59});
            grid.push_back({y, mo, last + 1, 0, 0, 0});
        }
        for (int mo : {3, 10}) {
            for (int d = 24; d <= 31; ++d) {
                for (int h : {1, 2, 3}) grid.push_back({y, mo, d, h, 30, 0});
            }
        }
    }
    return grid;
}

std::string Line(const Fields& f) {
    std::ostringstream s;
    s << f.y << ' ' << f.mo << ' ' << f.d << ' ' << f.h << ' ' << f.mi << ' ' << f.s;
    return s.str();
}

class DateTest : public fntest::FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        InitMiscFunctions();
    }
    void TearDown() override {
        Date_SetLocal(true);
        FunctionTest::TearDown();
    }
    static double Create(const Fields& f) {
        return CallReal("date_create_datetime", {Real(f.y), Real(f.mo), Real(f.d), Real(f.h), Real(f.mi), Real(f.s)});
    }
    static double Get(const char* name, double v) { return CallReal(name, {Real(v)}); }
    static bool InvalidReported() {
        bool found = false;
        for (const std::string& e : fntest::Errors()) found = found || e.find(kInvalid) != std::string::npos;
        fntest::Errors().clear();
        return found;
    }

    // Every grid case under the process's TZ and the setting, against the
    // oracle's mode.
    void CheckGrid(bool utc) {
        fntest::Call("date_set_timezone", {Real(utc ? 1 : 0)}).Free();
        const std::vector<Fields> grid = Grid();
        std::vector<std::string> cases;
        for (const Fields& f : grid) cases.push_back(Line(f));
        const std::vector<std::string> answers = DateOracle(utc ? "utc" : "local", cases);
        ASSERT_EQ(answers.size(), grid.size());
        static const char* kGetters[] = {
            "date_get_year",   "date_get_month",   "date_get_day",         "date_get_hour",      "date_get_minute",
            "date_get_second", "date_get_weekday", "date_get_day_of_year", "date_days_in_month", "date_leap_year"};
        static const char* kIncs[] = {"date_inc_year", "date_inc_month",  "date_inc_week",  "date_inc_day",
                                      "date_inc_hour", "date_inc_minute", "date_inc_second"};
        int invalid = 0;
        for (size_t i = 0; i < grid.size(); ++i) {
            SCOPED_TRACE(cases[i]);
            const double v = Create(grid[i]);
            if (answers[i] == "invalid") {
                EXPECT_TRUE(InvalidReported());
                ++invalid;
                continue;
            }
            EXPECT_FALSE(InvalidReported());
            std::istringstream a(answers[i]);
            std::string hex;
            a >> hex;
            EXPECT_EQ(v, std::strtod(hex.c_str(), nullptr));
            double want[10];
            for (double& w : want) a >> w;
            for (int g = 0; g < 10; ++g) EXPECT_EQ(Get(kGetters[g], v), want[g]) << kGetters[g];
            EXPECT_EQ(Get("date_days_in_year", v), want[9] != 0 ? 366 : 365);
            EXPECT_EQ(Get("date_get_week", v), std::floor((want[7] - 1) / 7));
            EXPECT_EQ(Get("date_get_hour_of_year", v), (want[7] - 1) * 24 + want[3]);
            EXPECT_EQ(Get("date_get_second_of_year", v),
                      ((want[7] - 1) * 24 + want[3]) * 3600 + want[4] * 60 + want[5]);
            for (int n : {1, -1}) {
                for (const char* inc : kIncs) {
                    a >> hex;
                    EXPECT_EQ(CallReal(inc, {Real(v), Real(n)}), std::strtod(hex.c_str(), nullptr)) << inc << " " << n;
                }
            }
        }
        // Local midnight of 1 January 1970 in Copenhagen is 1969 in UTC.
        EXPECT_EQ(invalid, utc || std::string(std::getenv("TZ")) == "UTC" ? 0 : 1);
    }
};

TEST_F(DateTest, TheGridEqualsPythonUnderUtc) {
    Env tz("TZ", "UTC");
    CheckGrid(false);
    CheckGrid(true);
}

TEST_F(DateTest, TheGridEqualsPythonUnderCopenhagenTime) {
    Env tz("TZ", "Europe/Copenhagen");
    CheckGrid(false);
    CheckGrid(true);
}

TEST_F(DateTest, TheEdgeCasesOfTheValues) {
    Env tz("TZ", "Europe/Copenhagen");
    // 29 February 2015 is carried into 1 March, and is no valid date.
    const double carried = Create({2015, 2, 29, 0, 0, 0});
    EXPECT_EQ(Get("date_get_month", carried), 3);
    EXPECT_EQ(Get("date_get_day", carried), 1);
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(2015), Real(2), Real(29), Real(0), Real(0), Real(0)}), 0);
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(2016), Real(2), Real(29), Real(23), Real(59), Real(59)}), 1);
    EXPECT_EQ(CallReal("date_valid_date", {Real(1969), Real(12), Real(31)}), 0);
    EXPECT_EQ(CallReal("date_valid_time", {Real(24), Real(0), Real(0)}), 0);
    // With the UTC setting the fields are UTC's; date_inc_day is UTC's either way.
    fntest::Call("date_set_timezone", {Real(1)}).Free();
    EXPECT_EQ(CallReal("date_get_timezone", {}), 1);
    const double june = Create({2015, 6, 1, 13, 0, 0});
    EXPECT_EQ(Get("date_get_hour", june), 13);
    fntest::Call("date_set_timezone", {Real(0)}).Free();
    EXPECT_EQ(Get("date_get_hour", june), 15);  // summer time, two hours ahead
    EXPECT_EQ(Get("date_get_hour", CallReal("date_inc_day", {Real(june), Real(1)})), 15);
    EXPECT_EQ(CallReal("date_inc_day", {Real(june), Real(1)}), june + 1);
    // Days, hours and weeks of the year.
    EXPECT_EQ(Get("date_get_day_of_year", Create({2016, 1, 1, 0, 0, 0})), 1);
    EXPECT_EQ(Get("date_get_hour_of_year", Create({2016, 1, 1, 5, 30, 0})), 5);
    EXPECT_EQ(Get("date_get_minute_of_year", Create({2016, 1, 1, 5, 30, 0})), 330);
    EXPECT_EQ(Get("date_get_week", Create({2016, 1, 8, 0, 0, 0})), 1);
    EXPECT_EQ(Get("date_get_week", Create({2016, 1, 7, 0, 0, 0})), 0);
    // Spans and comparisons.
    EXPECT_EQ(CallReal("date_month_span", {Real(40000), Real(40000 + 365.25)}), 12);
    EXPECT_EQ(CallReal("date_year_span", {Real(40000 + 730.5), Real(40000)}), 2);
    EXPECT_EQ(CallReal("date_second_span", {Real(1.5), Real(1)}), 43200);
    EXPECT_EQ(CallReal("date_compare_time", {Real(10.25), Real(3.25)}), 0);
    EXPECT_EQ(CallReal("date_compare_date", {Real(10.75), Real(10.25)}), 0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Real(10.75), Real(10.25)}), 1);
    EXPECT_EQ(CallReal("date_compare_date", {Real(9.9), Real(10.1)}), -1);
    EXPECT_EQ(CallReal("date_date_of", {Real(-2.75)}), -2);
    EXPECT_EQ(CallReal("date_time_of", {Real(-2.75)}), -0.75);
    // Before 1970 the conversion fails with the fatal error.
    Create({1969, 12, 31, 23, 0, 0});
    EXPECT_TRUE(InvalidReported());
    fntest::Call("date_set_timezone", {Real(1)}).Free();
    Create({1969, 12, 31, 23, 59, 59});
    EXPECT_TRUE(InvalidReported());
    Create({1970, 1, 1, 0, 0, 0});
    EXPECT_FALSE(InvalidReported());
}

// A time of day is the fraction a datetime at that UTC time has; it reads
// back as that time under the UTC setting.
TEST_F(DateTest, ATimeOfDayReadsBackAsItsTimeUnderUtc) {
    Env tz("TZ", "Europe/Copenhagen");
    Env lc("LC_ALL", "C.UTF-8");
    fntest::Call("date_set_timezone", {Real(1)}).Free();
    const double t = CallReal("date_create_time", {Real(13), Real(0), Real(0)});
    // The same to the precision a datetime of 2020 keeps of its fraction.
    EXPECT_NEAR(t, CallReal("date_time_of", {Real(Create({2020, 5, 17, 13, 0, 0}))}), 1e-9);
    EXPECT_EQ(Get("date_get_hour", t), 13);
    EXPECT_EQ(Get("date_get_minute", t), 0);
    EXPECT_EQ(Get("date_get_second", t), 0);
    EXPECT_EQ(CallText("date_time_string", {Real(t)}), "13:00:00");
    EXPECT_FALSE(InvalidReported());
}

// Every value inside a second is that second, on either side of 1970; a
// value without a broken-down time gives the failure values.
TEST_F(DateTest, ValuesInsideASecondAndValuesWithoutATime) {
    Env tz("TZ", "UTC");
    fntest::Call("date_set_timezone", {Real(1)}).Free();
    const double second = 1.0 / 86400;
    const double noon = Create({2000, 6, 1, 12, 0, 0});
    for (double offset : {-0.49, -0.2, 0.0, 0.3, 0.49}) {
        EXPECT_EQ(Get("date_get_second", noon + offset * second), 0) << offset;
        EXPECT_EQ(Get("date_get_hour", noon + offset * second), 12) << offset;
    }
    // Half a second before 1970: 23:59:59 of 31 December 1969, not 00:00:00.
    const double before = DATE_UNIX_EPOCH - 0.5 * second;
    EXPECT_EQ(Get("date_get_year", before), 1969);
    EXPECT_EQ(Get("date_get_second", before), 59);
    // (A NaN argument reads as 0, 30 December 1899, as every number argument does.)
    for (double none : {1e300, -1e300, 1e15}) {
        EXPECT_EQ(Get("date_get_year", none), -1);
        EXPECT_EQ(Get("date_get_weekday", none), -1);
        EXPECT_EQ(Get("date_get_day_of_year", none), 0);
        EXPECT_EQ(Get("date_days_in_month", none), 0);
        EXPECT_EQ(Get("date_days_in_year", none), 365);
        EXPECT_EQ(Get("date_leap_year", none), 0);
        EXPECT_EQ(Get("date_is_today", none), 0);
        EXPECT_EQ(CallReal("date_inc_day", {Real(none), Real(1)}), -1);
        EXPECT_EQ(CallText("date_datetime_string", {Real(none)}), "invalid time");
    }
    EXPECT_EQ(CallReal("date_inc_year", {Real(noon), Real(INT32_MAX)}), -1);
    EXPECT_EQ(Get("date_is_today", CallReal("date_current_datetime", {})), 1);
    EXPECT_EQ(Get("date_is_today", CallReal("date_current_datetime", {}) - 1), 0);
}

TEST_F(DateTest, TheStringsAreStrftimesInTheUsersLocaleWithoutSetlocale) {
    Env tz("TZ", "Europe/Copenhagen");
    const Fields kTimes[] = {
        {1970, 1, 2, 3, 4, 5}, {2001, 9, 9, 1, 46, 40}, {2021, 10, 31, 2, 30, 0}, {2037, 12, 31, 23, 59, 59}};
    for (const char* name : {"C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(name);
        Env lc("LC_ALL", name);
        std::vector<std::string> cases;
        std::vector<double> values;
        for (const Fields& f : kTimes) {
            const double v = Create(f);
            values.push_back(v);
            const long t = static_cast<long>(std::floor((v - DATE_UNIX_EPOCH) * 86400));
            for (const char* format : {"%c", "%x", "%X"}) cases.push_back(std::to_string(t) + " " + format);
        }
        const std::vector<std::string> want = DateOracle("strftime", cases);
        ASSERT_EQ(want.size(), cases.size());
        setlocale_count::g_Calls = 0;
        size_t k = 0;
        for (double v : values) {
            for (const char* builtin : {"date_datetime_string", "date_date_string", "date_time_string"}) {
                EXPECT_EQ(fntest::Hex(CallText(builtin, {Real(v)})), want[k]) << builtin << " " << cases[k];
                ++k;
            }
        }
        EXPECT_EQ(setlocale_count::g_Calls, 0);
    }
    // The wrap is live: a call of our own is counted.
    setlocale(LC_ALL, nullptr);
    EXPECT_EQ(setlocale_count::g_Calls, 1);
}

// current_hour and the like read the date module's current time through
// start-up's source, under the setting; each pass starts local again.
TEST(DateBoot, TheCurrentDateVariablesFollowTheSetting) {
    Env tz("TZ", "Europe/Copenhagen");
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Start(w));
    CInstance reader(0, 0, 0, -1, false);
    auto read = [&reader](const char* name) {
        RValue out;
        Variable_GetValue(&reader, Code_Variable_Lookup(name), ARRAY_INDEX_NONE, &out);
        return out.val;
    };
    auto hourNow = [](bool utc) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        if (utc) {
            gmtime_r(&now, &tm);
        } else {
            localtime_r(&now, &tm);
        }
        return static_cast<double>(tm.tm_hour);
    };
    for (bool utc : {false, true, false}) {
        SCOPED_TRACE(utc);
        fntest::Call("date_set_timezone", {Real(utc ? 1 : 0)}).Free();
        // Read twice around the variable, so a change of the hour in between shows.
        double before = 0, got = 0, after = 0;
        do {
            before = hourNow(utc);
            got = read("current_hour");
            after = hourNow(utc);
        } while (before != after);
        EXPECT_EQ(got, before);
    }
    EXPECT_NE(hourNow(true), hourNow(false));  // Copenhagen is never UTC
    fntest::Call("date_set_timezone", {Real(1)}).Free();
    world.Stop();
    ASSERT_TRUE(world.Boot());
    EXPECT_TRUE(Date_IsLocal());
}

}  // namespace
