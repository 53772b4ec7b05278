// qzlocalserver: the classroom local server.
int main() { return 0; }
