// A unit with one object its list names and one it does not: the state
// check must name the second and let the first pass.
namespace {
int s_loose;
}  // namespace

int g_listed;

int touch_state() { return ++s_loose + ++g_listed; }
