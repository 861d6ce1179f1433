// The sixteen text pages of the help topics, laid out by the rules every text page keeps:
// lines from column 20 to at most column 77, the first line of a paragraph indented by three blanks,
// every line of a paragraph but its last justified by hand to exactly 58 characters, option names
// in the highlight colour at column 27. Constant data only; the screen writer draws the runs.
#include "help/page_data.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace help {

namespace {

using enum ink;

// Each run: {text, column, line within its block, colour}. Blocks place their runs from first_row.

// clang-format off

// Lists that several pages repeat word for word: one table each, which each page places as a block.

// Product fields, topics 1 and 3 (rows 10..15): labels filled out to 10 characters.
constexpr text_run product_fields[] = {
    {"Program:  Name Of The Program",                      20,  0, normal},
    {"Version:  Version Of The Program",                   20,  1, normal},
    {"Date:     Date Of The Program",                      20,  2, normal},
    {"Filename: Name The Program Has Been Archived Under", 20,  3, normal},
    {"Price:    Price Of The Program",                     20,  4, normal},
    {"Type:     Program Type",                             20,  5, normal},
};

// Expense items, topics 9 (rows 10..13) and 11 (rows 11..14): labels filled out to 11 characters.
constexpr text_run expense_items[] = {
    {"Expense:   The Expense",                              20,  0, normal},
    {"Type:      Expense Type (i.e. Phone, Postage, etc.)", 20,  1, normal},
    {"Date:      Date Of The Expense",                      20,  2, normal},
    {"Amount:    Amount Of the Expense",                    20,  3, normal},
};

// Record locator, topics 7 and 11 (row 9).
constexpr text_run record_locator[] = {
    {"Locate:    - To Locate A Specific Record Number", 20,  0, normal},
};

// Topic 1, "Add Product": rows 5..15.

// Paragraph, rows 5..8.
constexpr text_run add_product_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Add Product",                                                27,  0, highlight},
    {"option enters one of your own shareware",                    39,  0, normal},
    {"products into the Quillory Ledgers database.  To start it,", 20,  1, normal},
    {"press F1 on the main screen,  then fill in the fields that", 20,  2, normal},
    {"follow, one by one, to describe the new product.",           20,  3, normal},
};

constexpr text_block add_product[] = {
    { 5, add_product_text},
    {10, product_fields},
};

// Topic 2, "Delete Product": rows 5..10.

// Paragraph, rows 5..10.
constexpr text_run delete_product_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Delete Product",                                             27,  0, highlight},
    {"option removes  one of your products",                       42,  0, normal},
    {"from the Quillory Ledgers database. Before it does so, you", 20,  1, normal},
    {"are asked to confirm that this is the product you mean. If", 20,  2, normal},
    {"you confirm,  the product is deleted together with all the", 20,  3, normal},
    {"files  associated with it,  and every entry after it moves", 20,  4, normal},
    {"up one place to fill the gap it leaves.",                    20,  5, normal},
};

constexpr text_block delete_product[] = {
    { 5, delete_product_text},
};

// Topic 3, "Modify Product": rows 5..15.

// Paragraph, rows 5..8.
constexpr text_run modify_product_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Modify Product",                                             27,  0, highlight},
    {"option changes any one of the fields",                       42,  0, normal},
    {"of a product that are shown on the main screen.  Place the", 20,  1, normal},
    {"cursor on the product and press",                            20,  2, normal},
    {"F3",                                                         52,  2, highlight},
    {"and you can then change",                                    55,  2, normal},
    {"any of the fields that follow.",                             20,  3, normal},
};

constexpr text_block modify_product[] = {
    { 5, modify_product_text},
    {10, product_fields},
};

// Topic 4, "Select Product": rows 5..19.

// Paragraph, rows 5..11.
constexpr text_run select_product_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Select Product",                                             27,  0, highlight},
    {"option opens the database that holds",                       42,  0, normal},
    {"the registered users of one of your products. Each of your", 20,  1, normal},
    {"products has a user database of its own.  To open one, put", 20,  2, normal},
    {"the cursor on the product  you want to look at on the main", 20,  3, normal},
    {"screen and press",                                           20,  4, normal},
    {"F4",                                                         37,  4, highlight},
    {"and you are shown the registered users",                     40,  4, normal},
    {"of that product. On the screen that lists them, these keys", 20,  5, normal},
    {"do the following:",                                          20,  6, normal},
};

// The keys of the screen of registered users (rows 13..19).
constexpr text_run select_product_keys[] = {
    {"F1 - Add User",                                   20,  0, normal},
    {"F2 - Delete User",                                20,  1, normal},
    {"F3 - Modify User",                                20,  2, normal},
    {"F4 - List Users",                                 20,  3, normal},
    {"F5 - View Users - Total Revenue Received",        20,  4, normal},
    {"F6 - Expenses   - Expenses For The Product",      20,  5, normal},
    {"F6 - Code       - Information About Source Code", 20,  6, normal},
};

constexpr text_block select_product[] = {
    { 5, select_product_text},
    {13, select_product_keys},
};

// Topic 5, "Add/Modify User": rows 5..21.

// Paragraph, rows 5..8.
constexpr text_run add_user_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Add User",                                                   27,  0, highlight},
    {"option enters the registered users of your",                 36,  0, normal},
    {"product into the database, one at a time. For each of them", 20,  1, normal},
    {"Quillory Ledgers keeps the fields that follow, so that you", 20,  2, normal},
    {"know who has registered, and how to reach them:",            20,  3, normal},
};

// User fields (rows 10..18): labels filled out to 11 characters.
constexpr text_run user_fields[] = {
    {"Name:      - Registered User's Name",                     20,  0, normal},
    {"Address:   - Registered User's Address",                  20,  1, normal},
    {"Phone:     - Registered User's Phone Number",             20,  2, normal},
    {"Country:   - Country Of Registered User",                 20,  3, normal},
    {"Owner      - Registered User's Number (If There Is One)", 20,  4, normal},
    {"Copies     - Number Of Copies Purchased (If It Applies)", 20,  5, normal},
    {"Date:      - Date Producted Was Registered",              20,  6, normal},
    {"Disk:      - Type Of Disk Registered User Requires",      20,  7, normal},
    {"Paid:      - (Yes/No) Did User Pay For Program",          20,  8, normal},
};

// Paragraph, rows 20..21.
constexpr text_run modify_user_text[] = {
    {"   The",                                        20,  0, normal},
    {"Modify User",                                   27,  0, highlight},
    {"option changes an entry that is already",       39,  0, normal},
    {"there; it offers the same fields as Add User.", 20,  1, normal},
};

constexpr text_block add_modify_user[] = {
    { 5, add_user_text},
    {10, user_fields},
    {20, modify_user_text},
};

// Topic 6, "Delete User": rows 5..10.

// Paragraph, rows 5..10.
constexpr text_run delete_user_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Delete User",                                                27,  0, highlight},
    {"option removes a user from the database",                    39,  0, normal},
    {"of registered users of the product you selected. To start,", 20,  1, normal},
    {"press F2 on the screen of registered users,  then move the", 20,  2, normal},
    {"cursor to the user you want to delete and press F10, which", 20,  3, normal},
    {"removes the user for good. If you change your mind at that", 20,  4, normal},
    {"point, press",                                               20,  5, normal},
    {"ESC",                                                        33,  5, highlight},
    {"instead, and the user is kept.",                             37,  5, normal},
};

constexpr text_block delete_user[] = {
    { 5, delete_user_text},
};

// Topic 7, "Find User": rows 5..20.

// Paragraph, rows 5..7.
constexpr text_run find_user_text[] = {
    {"   The Find User option  finds a record in the database of", 20,  0, normal},
    {"registered users. You can search on any of the fields that", 20,  1, normal},
    {"follow, or go straight to a record by its number:",          20,  2, normal},
};

// The fields a search can use (rows 11..20).
constexpr text_run find_user_fields[] = {
    {"Name:",    20,  0, normal},
    {"Address:", 20,  1, normal},
    {"City:",    20,  2, normal},
    {"State:",   20,  3, normal},
    {"Zip:",     20,  4, normal},
    {"Country:", 20,  5, normal},
    {"Phone:",   20,  6, normal},
    {"Owner:",   20,  7, normal},
    {"Date:",    20,  8, normal},
    {"Paid:",    20,  9, normal},
};

constexpr text_block find_user[] = {
    { 5, find_user_text},
    { 9, record_locator},
    {11, find_user_fields},
};

// Topic 8, "List Users": rows 5..17.

// Paragraph, rows 5..11.
constexpr text_run list_users_text[] = {
    {"   The",                                                     20,  0, normal},
    {"List Users",                                                 27,  0, highlight},
    {"option writes every registered user of a",                   38,  0, normal},
    {"product to a file. You are asked for the name of the file,", 20,  1, normal},
    {"and every record of the product's database is then written", 20,  2, normal},
    {"to it, one user after another as in the example below. The", 20,  3, normal},
    {"file can then be printed,  or read with a text editor or a", 20,  4, normal},
    {"list program. Every user takes four lines, with the record", 20,  5, normal},
    {"number first and the other fields lined up in columns.",     20,  6, normal},
};

// One user's entry in the list file (rows 14..17), after two empty rows.
constexpr text_run list_users_example[] = {
    {"      0001 John A Doe              555-555-5555     1", 20,  0, normal},
    {"           123 Main Street         12/25/92",           20,  1, normal},
    {"           AnyTown, MD             0000001",            20,  2, normal},
    {"           U.S.A.                  5.25",               20,  3, normal},
};

constexpr text_block list_users[] = {
    { 5, list_users_text},
    {14, list_users_example},
};

// Topic 9, "Add/Mod Expense": rows 5..17.

// Paragraph, rows 5..8.
constexpr text_run add_expense_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Add Expense",                                                27,  0, highlight},
    {"option enters the expenses of a product",                    39,  0, normal},
    {"into Quillory Ledgers,  so that you can keep track of what", 20,  1, normal},
    {"each shareware product has cost you to date.  Each expense", 20,  2, normal},
    {"is made up of these items:",                                 20,  3, normal},
};

// Paragraph, rows 15..17.
constexpr text_run modify_expense_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Modify Expense",                                             27,  0, highlight},
    {"option lets you  change any field of",                       42,  0, normal},
    {"an expense that has already been entered, from the expense", 20,  1, normal},
    {"screen, using the same items as Add Expense.",               20,  2, normal},
};

constexpr text_block add_mod_expense[] = {
    { 5, add_expense_text},
    {10, expense_items},
    {15, modify_expense_text},
};

// Topic 10, "Delete Expense": rows 5..6.

// Paragraph, rows 5..6.
constexpr text_run delete_expense_text[] = {
    {"   The",                                    20,  0, normal},
    {"Delete Expense",                            27,  0, highlight},
    {"option removes any expense that you",       43,  0, normal},
    {"no longer want from the expense database.", 20,  1, normal},
};

constexpr text_block delete_expense[] = {
    { 5, delete_expense_text},
};

// Topic 11, "Find Expense": rows 5..14.

// Paragraph, rows 5..7.
constexpr text_run find_expense_text[] = {
    {"   The",                                                     20,  0, normal},
    {"Find Expense",                                               27,  0, highlight},
    {"option finds any record in the expense",                     40,  0, normal},
    {"database. You can search on any of the fields that follow,", 20,  1, normal},
    {"or go straight to a record by its number.",                  20,  2, normal},
};

constexpr text_block find_expense[] = {
    { 5, find_expense_text},
    { 9, record_locator},
    {11, expense_items},
};

// Topic 12, "Files/BBSes": rows 5..10.

// Paragraph, rows 5..6.
constexpr text_run files_option_text[] = {
    {"   The",                                 20,  0, normal},
    {"Files Option",                           27,  0, highlight},
    {"on the main screen keeps a list of all", 40,  0, normal},
    {"the files that make up your product.",   20,  1, normal},
};

// Paragraph, rows 8..10.
constexpr text_run bbs_option_text[] = {
    {"   The",                                                     20,  0, normal},
    {"BBS Option",                                                 27,  0, highlight},
    {"on the main screen keeps a record of the",                   38,  0, normal},
    {"BBSes you have uploaded your product to,  so that you know", 20,  1, normal},
    {"where it can be found.",                                     20,  2, normal},
};

constexpr text_block files_bbses[] = {
    { 5, files_option_text},
    { 8, bbs_option_text},
};

// Topic 13, "Program Author": rows 5..15.

// Contact block (rows 5..7): three highlighted runs of 20 cells from column 38, one solid block.
constexpr text_run author_contact[] = {
    {" Quillory Software  ", 38,  0, highlight},
    {" PO Box 55, Anytown ", 38,  1, highlight},
    {" BBS (555) 555-0100 ", 38,  2, highlight},
};

// Paragraph, rows 9..11.
constexpr text_run author_text[] = {
    {"   Quillory Ledgers was written by a shareware author, for", 20,  0, normal},
    {"shareware authors: it keeps your products, your registered", 20,  1, normal},
    {"users, your expenses and your BBS uploads in one place.",    20,  2, normal},
};

// Paragraph, rows 13..15.
constexpr text_run author_contact_text[] = {
    {"   Questions,  bug reports and wishes for new versions are", 20,  0, normal},
    {"always welcome. Write to the box above, or call the BBS at", 20,  1, normal},
    {"any hour and leave a message for the sysop.",                20,  2, normal},
};

constexpr text_block program_author[] = {
    { 5, author_contact},
    { 9, author_text},
    {13, author_contact_text},
};

// Topic 14, "Colors": rows 5..20.

// Paragraph, rows 5..10.
constexpr text_run colour_text[] = {
    {"   The color option  changes the screen colors of Quillory", 20,  0, normal},
    {"Ledgers to suit your monitor and taste. To reach it, press", 20,  1, normal},
    {"the",                                                        20,  2, normal},
    {"F7",                                                         24,  2, highlight},
    {"key on the main screen to call up the miscellaneous",        27,  2, normal},
    {"screen,  and then press F1 there. The keys that follow are", 20,  3, normal},
    {"the actions you can take from there. Press F5 when you are", 20,  4, normal},
    {"done, so that your colors are kept for next time.",          20,  5, normal},
};

// The keys of the colour settings (rows 12..16).
constexpr text_run colour_keys[] = {
    {"F1 - Change Foreground Color",     20,  0, normal},
    {"F2 - Change Background Color",     20,  1, normal},
    {"F3 - Change Border Color",         20,  2, normal},
    {"F4 - Reset Default Colors",        20,  3, normal},
    {"F5 - Update & Log Color Settings", 20,  4, normal},
};

// Paragraph, rows 18..20.
constexpr text_run monochrome_text[] = {
    {"   On a monochrome monitor there is nothing to change, and", 20,  0, normal},
    {"Quillory Ledgers tells you so:  for 3 seconds it shows the", 20,  1, normal},
    {"message 'No Colors On Monochrome Display'.",                 20,  2, normal},
};

constexpr text_block colours[] = {
    { 5, colour_text},
    {12, colour_keys},
    {18, monochrome_text},
};

// Topic 16, "File_ID.DIZ": rows 5..17.

// Paragraph, rows 5..17.
constexpr text_run file_id_diz_text[] = {
    {"   BBSes that run PCBoard  look for a short description of", 20,  0, normal},
    {"each uploaded program inside its archive,  in a file named", 20,  1, normal},
    {"FILE_ID.DIZ,  and show it in their file lists. This option", 20,  2, normal},
    {"writes that description file for your shareware product: a", 20,  3, normal},
    {"brief text about it of no more than 10 lines, each at most", 20,  4, normal},
    {"45 characters long.  To begin, press F7 on the main screen", 20,  5, normal},
    {"to open the miscellaneous screen,  then press F2 there; an", 20,  6, normal},
    {"editor starts, in which you type the description. When the", 20,  7, normal},
    {"text has been entered and reads the way you want it, press", 20,  8, normal},
    {"the",                                                        20,  9, normal},
    {"F10",                                                        24,  9, highlight},
    {"key and this creates the",                                   28,  9, normal},
    {"'file_id.diz'",                                              53,  9, highlight},
    {"file in the",                                                67,  9, normal},
    {"current directory,  from where you can move it to wherever", 20, 10, normal},
    {"you need it.  A file_id.diz that is already in the current", 20, 11, normal},
    {"directory can be modified in the same way.",                 20, 12, normal},
};

constexpr text_block file_id_diz[] = {
    { 5, file_id_diz_text},
};

// Topic 17, "Program Setup": rows 5..9.

// Paragraph, rows 5..9.
constexpr text_run program_setup_text[] = {
    {"   The setup option lets you define the directory in which", 20,  0, normal},
    {"Quillory Ledgers looks for its database files;  as long as", 20,  1, normal},
    {"none has been set,  it uses the current directory instead.", 20,  2, normal},
    {"Pressing the",                                               20,  3, normal},
    {"F3",                                                         33,  3, highlight},
    {"key on the configuration display brings up",                 36,  3, normal},
    {"the setup display, where the directory is entered.",         20,  4, normal},
};

constexpr text_block program_setup[] = {
    { 5, program_setup_text},
};

// clang-format on

// The text page of each topic_number; the two pictures (15 and 18) have none.
constexpr std::array<text_page, 18> pages = {
    add_product,      //  1 Add Product
    delete_product,   //  2 Delete Product
    modify_product,   //  3 Modify Product
    select_product,   //  4 Select Product
    add_modify_user,  //  5 Add/Modify User
    delete_user,      //  6 Delete User
    find_user,        //  7 Find User
    list_users,       //  8 List Users
    add_mod_expense,  //  9 Add/Mod Expense
    delete_expense,   // 10 Delete Expense
    find_expense,     // 11 Find Expense
    files_bbses,      // 12 Files/BBSes
    program_author,   // 13 Program Author
    colours,          // 14 Colors
    {},               // 15 Main Display: a picture
    file_id_diz,      // 16 File_ID.DIZ
    program_setup,    // 17 Program Setup
    {},               // 18 Mouse Help: a picture
};

}  // namespace

text_page text_page_of(int topic) {
    if (topic < 1 || topic > static_cast<int>(pages.size())) return {};
    return pages[static_cast<std::size_t>(topic - 1)];
}

}  // namespace help
