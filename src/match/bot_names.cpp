// The names bots play under. Indices matter: 2- and 3-seat matches draw from index 6 on, and on
// the offline board an index of 26 or more gives one of the second set of avatars.
#include "match/game_manager.h"

// Builds the list on the first call and hands out the same one afterwards, so a name keeps its
// index for the whole run. The reference is const: callers can read the list but must copy it
// before shuffling or removing names.
const std::vector<std::string>& GameManager::DefaultBotNames() {
    // Five names to a row, so index 26 is the second entry of the sixth row (5 * 5 + 1). Inserting
    // or removing a name above it shifts all later ones and pairs some with the other avatar set;
    // adding at the end moves none.
    static const std::vector<std::string> names = {
        "Aarav Sharma",    "Vivaan Gupta",   "Aditya Verma",   "Vihaan Singh",       "Arjun Patel",
        "Sai Reddy",       "Reyansh Nair",   "Krishna Iyer",   "Ishaan Mehta",       "Shaurya Joshi",
        "Atharv Kulkarni", "Kabir Malhotra", "Rohan Das",      "Ayaan Khan",         "Dhruv Chauhan",
        "Aryan Mishra",    "Rudra Pandey",   "Karan Bhatia",   "Nikhil Rao",         "Rahul Yadav",
        "Siddharth Bose",  "Manish Tiwari",  "Amit Saxena",    "Vikram Rathore",     "Suresh Pillai",
        "Ramesh Naidu",    "Ananya Sharma",  "Diya Gupta",     "Saanvi Verma",       "Aadhya Singh",
        "Pari Patel",      "Anika Reddy",    "Navya Nair",     "Myra Iyer",          "Sara Mehta",
        "Kiara Joshi",     "Ira Kulkarni",   "Riya Malhotra",  "Aanya Das",          "Meera Khan",
        "Kavya Chauhan",   "Tara Mishra",    "Priya Pandey",   "Sneha Bhatia",       "Pooja Rao",
        "Neha Yadav",      "Shreya Bose",    "Anjali Tiwari",  "Divya Saxena",       "Lakshmi Rathore",
        "Deepika Pillai",  "Sunita Naidu",   "Harsh Agarwal",  "Yash Jain",          "Varun Kapoor",
        "Gaurav Sinha",    "Tushar Ghosh",   "Pranav Menon",   "Akash Dubey",        "Sameer Qureshi",
        "Imran Shaikh",    "Farhan Ansari",  "Harpreet Gill",  "Gurpreet Sandhu",    "Manpreet Kaur",
        "Simran Dhillon",  "Jaspreet Brar",  "Abhishek Roy",   "Sourav Banerjee",    "Debashish Sen",
        "Arnab Mukherjee", "Tanvi Desai",    "Nisha Shah",     "Ritu Chopra",        "Swati Mittal",
        "Komal Thakur",    "Bhavna Rawat",   "Jyoti Negi",     "Payal Goswami",      "Rekha Hegde",
        "Mohan Shetty",    "Ganesh Gowda",   "Prakash Kamath", "Venkat Subramanian", "Arvind Krishnan",
    };
    // Returning a reference is sound because the list is static: it outlives the call.
    return names;
}
