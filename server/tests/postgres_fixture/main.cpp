// ruvi-test-postgres start|stop FILE: the CTest fixture around the tests that need PostgreSQL.
// start runs one server for the whole test run and describes it in FILE (which the tests find
// through RUVI_TEST_POSTGRES); stop stops it and removes it and FILE. A start that finds a FILE
// from a run that never stopped stops that server first.
#include "postgres_cluster.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    using server::testing::PostgresCluster;
    const std::string command = argc == 3 ? argv[1] : "";
    if (command != "start" && command != "stop") {
        std::cerr << "usage: ruvi-test-postgres start|stop FILE\n";
        return 2;
    }
    const std::string file = argv[2];
    try {
        if (std::filesystem::exists(file)) {
            PostgresCluster::Attach(file, true)->Stop();
            std::filesystem::remove(file);
            if (command == "start") std::cout << "stopped a PostgreSQL server left by an earlier run\n";
        }
        if (command == "stop") return 0;
        auto cluster = PostgresCluster::Start();
        cluster->Describe(file);
        cluster->Release();
        std::printf("PostgreSQL for the tests on 127.0.0.1:%u, ready in %.2f s (initdb %.2f s)\n",
                    cluster->Port(), cluster->StartSeconds(), cluster->InitSeconds());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ruvi-test-postgres: " << e.what() << "\n";
        return 1;
    }
}
