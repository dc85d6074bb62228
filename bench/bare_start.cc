// A program that does nothing, linked like tavok: the cost of starting a process at all.

int main() { return 0; }
