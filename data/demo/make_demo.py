#!/usr/bin/env python3
"""Writes demo.journal: one fiscal year (July 2025 to June 2026) of a small
hardware store, the suite's demo client "DM", in the journal format glpost
reads (docs/journal-format.md).

The year holds every transaction code: checks, sales, payroll checks,
deposits, journal entries, monthly closings (depreciation and the income tax
provision), vouchers, payroll-tax deposits (code 8), transfers to the payroll
account (code 9), bank memos (code 10) and credit memos (code 12).

Run it again only to change the demo; the journal it writes is committed and
posted by glpost at set-up:  python3 make_demo.py > demo.journal
"""

import calendar
import datetime as dt
import random
import sys

SEED = 1988
FY_START = dt.date(2025, 7, 1)
FY_END = dt.date(2026, 6, 30)
OPENING = dt.date(2025, 6, 30)

# number, name (at most 30 characters), statement line, side (D = detail).
# The payroll-tax payables are detail accounts, printed one by one under
# their line; income-statement accounts stay summary accounts, as the
# percentage base and the working-capital categories sum only those.
ACCOUNTS = [
    ("1010", "Cash in bank - operating", 1, "S"),
    ("1020", "Cash in bank - payroll", 1, "S"),
    ("1050", "Petty cash", 1, "S"),
    ("1200", "Accounts receivable", 3, "S"),
    ("1210", "Allowance for doubtful accts", 4, "S"),
    ("1300", "Merchandise inventory", 7, "S"),
    ("1400", "Prepaid insurance", 8, "S"),
    ("1510", "Store equipment", 23, "S"),
    ("1520", "Furniture and fixtures", 24, "S"),
    ("1530", "Delivery truck", 25, "S"),
    ("1540", "Computer equipment", 26, "S"),
    ("1590", "Accumulated depreciation", 27, "S"),
    ("1700", "Security deposits", 28, "S"),
    ("2010", "Accounts payable", 30, "S"),
    ("2100", "Accrued wages", 31, "S"),
    ("2110", "Federal withholding payable", 32, "D"),
    ("2120", "FICA taxes payable", 32, "D"),
    ("2130", "State withholding payable", 32, "D"),
    ("2140", "Unemployment taxes payable", 32, "D"),
    ("2200", "Sales tax payable", 33, "S"),
    ("2300", "Income taxes payable", 34, "S"),
    ("2400", "Note payable - equipment", 35, "S"),
    ("2600", "Bank loan - long-term", 40, "S"),
    ("3010", "Common stock", 45, "S"),
    ("3100", "Retained earnings", 47, "S"),
    ("3200", "Dividends paid", 48, "S"),
    ("4010", "Sales - hardware", 50, "S"),
    ("4020", "Sales - lumber and paint", 50, "S"),
    ("4100", "Installation services", 51, "S"),
    ("4500", "Sales returns", 53, "S"),
    ("4600", "Sales discounts", 54, "S"),
    ("5010", "Cost of goods sold", 55, "S"),
    ("5100", "Freight in", 57, "S"),
    ("6010", "Salaries - store staff", 60, "S"),
    ("6020", "Officers' salaries", 61, "S"),
    ("6100", "Payroll taxes", 62, "S"),
    ("6150", "Employee health insurance", 63, "S"),
    ("6200", "Rent", 64, "S"),
    ("6250", "Utilities", 65, "S"),
    ("6300", "Telephone", 66, "S"),
    ("6350", "Office supplies and postage", 67, "S"),
    ("6400", "Insurance", 68, "S"),
    ("6450", "Repairs and maintenance", 69, "S"),
    ("6500", "Advertising", 70, "S"),
    ("6600", "Truck expenses", 72, "S"),
    ("6700", "Accounting and legal", 73, "S"),
    ("6750", "Dues and subscriptions", 74, "S"),
    ("6800", "Bad debts", 75, "S"),
    ("6900", "Depreciation", 76, "S"),
    ("6950", "Bank service charges", 77, "S"),
    ("6970", "Licenses and permits", 78, "S"),
    ("6990", "Miscellaneous", 79, "S"),
    ("7010", "Interest income", 85, "S"),
    ("7100", "Interest expense", 86, "S"),
    ("8010", "Federal income tax", 90, "S"),
    ("8020", "State income tax", 91, "S"),
]
NAMES = {number: f"{number} {name}" for number, name, _, _ in ACCOUNTS}

EMPLOYEES = [  # name, semi-monthly gross, officer
    ("R. Alvarez", 3250.00, True),
    ("M. Chen", 1980.00, False),
    ("D. Okafor", 1825.00, False),
    ("S. Lindqvist", 1640.00, False),
]
VENDORS = ["Acme Tool Supply", "Northwood Lumber", "Keystone Paint", "Valley Fasteners", "Prairie Hardware Co"]
CUSTOMERS = ["Baker Builders", "Hillside Homes", "City Maintenance", "Oak Street Rentals", "J. Moreno Contract"]

rng = random.Random(SEED)
entries = []  # (date, order, text)
balances = {number: 0 for number, _, _, _ in ACCOUNTS}


def cents(x):
    return round(x * 100) / 100


def add(date, code, ref, description, postings, note=None):
    """postings: (account, amount) with debits positive; the last one may be
    None to balance the entry."""
    assert len(description) <= 20, description
    assert len(postings) <= 11, description
    total = sum(a for _, a in postings if a is not None)
    filled = []
    for account, amount in postings:
        if amount is None:
            amount = -total
        filled.append((account, cents(amount)))
    assert abs(sum(a for _, a in filled)) < 0.005, (description, filled)
    for account, amount in filled:
        balances[account] = cents(balances[account] + amount)
    ref_text = f" ({ref})" if ref is not None else ""
    lines = [f"{date.isoformat()}{ref_text} {description}  ; code: {code}"]
    if note:
        lines.append(f"    ; {note}")
    for account, amount in filled:
        lines.append(f"    {NAMES[account]:<36}  {amount:>12.2f}")
    entries.append((date, len(entries), "\n".join(lines)))


def month_end(year, month):
    return dt.date(year, month, calendar.monthrange(year, month)[1])


def months():
    y, m = FY_START.year, FY_START.month
    while dt.date(y, m, 1) <= FY_END:
        yield y, m
        m += 1
        if m > 12:
            y, m = y + 1, 1


def opening_balances():
    d = OPENING
    add(d, "JE", "OB1", "Opening balances", [
        ("1010", 48250.00), ("1020", 2500.00), ("1050", 300.00), ("1200", 38640.15),
        ("1210", -1900.00), ("1300", 96420.60), ("1400", 2400.00), ("3100", None)])
    add(d, "JE", "OB2", "Opening balances", [
        ("1510", 42800.00), ("1520", 18650.00), ("1530", 36500.00), ("1540", 9840.00),
        ("1590", -41225.00), ("1700", 3500.00), ("3100", None)])
    add(d, "JE", "OB3", "Opening balances", [
        ("2010", -31260.45), ("2100", -2950.00), ("2110", -1685.00), ("2120", -2410.32),
        ("2130", -640.00), ("2140", -312.00), ("2200", -4106.18), ("2300", -3800.00),
        ("2400", -6000.00), ("2600", -60000.00), ("3100", None)])
    add(d, "JE", "OB4", "Opening balances", [("3010", -50000.00), ("3100", None)])


state = {"check": 1040, "payroll_check": 7210, "voucher": 310, "deposit": 1, "sale": 1, "credit": 1}


def next_number(kind):
    state[kind] += 1
    return state[kind]


def weekly(year, month):
    """Sales summaries (code 2), deposits (code 4) and vendor vouchers (code 7)
    on the Fridays of the month."""
    d = dt.date(year, month, 1)
    while d.month == month:
        if d.weekday() == 4:
            season = 1.0 + 0.25 * (month in (4, 5, 6, 9, 10))
            hardware = cents(rng.uniform(8200, 10400) * season)
            lumber = cents(rng.uniform(4300, 6100) * season)
            install = cents(rng.uniform(600, 1500))
            tax = cents((hardware + lumber) * 0.065)
            n = next_number("sale")
            add(d, "SA", f"S{n:03d}", f"Sales week {n}", [
                ("1200", None), ("4010", -hardware), ("4020", -lumber), ("4100", -install), ("2200", -tax)])
            owed = balances["1200"]
            received = cents(owed * rng.uniform(0.42, 0.55))
            n = next_number("deposit")
            customer = rng.choice(CUSTOMERS)
            add(d, "DP", f"D{n:03d}", f"Dep. {customer}"[:20], [("1010", received), ("1200", -received)])
            goods = cents((hardware + lumber) * rng.uniform(0.58, 0.66))
            freight = cents(goods * rng.uniform(0.01, 0.025))
            vendor = rng.choice(VENDORS)
            add(d, "VR", next_number("voucher"), vendor[:20], [("1300", goods), ("5100", freight), ("2010", None)])
        d += dt.timedelta(days=1)


def vendor_payments(year, month):
    for day in (10, 25):
        owed = -balances["2010"]
        amount = cents(owed * rng.uniform(0.40, 0.48))
        vendor = rng.choice(VENDORS)
        add(dt.date(year, month, day), "CK", next_number("check"), vendor[:20], [("2010", amount), ("1010", None)])


def payroll(year, month):
    for day in (15, calendar.monthrange(year, month)[1]):
        d = dt.date(year, month, day)
        net_total = 0.0
        gross_total = 0.0
        for name, gross, officer in EMPLOYEES:
            fwt = cents(gross * 0.12)
            fica = cents(gross * 0.0765)
            swt = cents(gross * 0.035)
            net = cents(gross - fwt - fica - swt)
            net_total += net
            gross_total += gross
            add(d, "PR", next_number("payroll_check"), f"Payroll {name}"[:20], [
                ("6020" if officer else "6010", gross), ("2110", -fwt), ("2120", -fica),
                ("2130", -swt), ("1020", None)])
        add(d, 9, next_number("check"), "Transfer to payroll", [("1020", cents(net_total)), ("1010", None)])
        employer_fica = cents(gross_total * 0.0765)
        unemployment = cents(gross_total * 0.021) if month in (7, 8, 9, 1, 2, 3) else cents(gross_total * 0.004)
        add(d, "JE", f"P{day:02d}", "Employer payroll tax", [
            ("6100", cents(employer_fica + unemployment)), ("2120", -employer_fica), ("2140", None)])


def tax_deposits(year, month):
    d = dt.date(year, month, 12)
    fwt, fica = -balances["2110"], -balances["2120"]
    add(d, 8, next_number("check"), "Federal tax deposit", [("2110", fwt), ("2120", fica), ("1010", None)])
    if month in (1, 4, 7, 10):
        swt, unemp = -balances["2130"], -balances["2140"]
        add(d + dt.timedelta(days=3), 8, next_number("check"), "State payroll taxes",
            [("2130", swt), ("2140", unemp), ("1010", None)])


def recurring_checks(year, month):
    first = dt.date(year, month, 1)
    add(first, "CK", next_number("check"), "Rent - Elm St store", [("6200", 3650.00), ("1010", None)])
    add(dt.date(year, month, 5), "CK", next_number("check"), "City Power & Water",
        [("6250", cents(rng.uniform(640, 1180))), ("1010", None)])
    add(dt.date(year, month, 6), "CK", next_number("check"), "Bell Telephone",
        [("6300", cents(rng.uniform(185, 240))), ("1010", None)])
    add(dt.date(year, month, 8), "CK", next_number("check"), "Group health plan",
        [("6150", 1420.00), ("1010", None)])
    add(dt.date(year, month, 18), "CK", next_number("check"), "Fuel and truck care",
        [("6600", cents(rng.uniform(310, 620))), ("1010", None)])
    add(dt.date(year, month, 20), "CK", next_number("check"), "Office Depot",
        [("6350", cents(rng.uniform(90, 260))), ("1010", None)])
    interest = cents(-balances["2600"] * 0.075 / 12)
    add(dt.date(year, month, 28), "CK", next_number("check"), "First State Bank",
        [("2600", 1250.00), ("7100", interest), ("1010", None)], note="loan payment: principal and interest")
    tax_due = -balances["2200"]
    add(dt.date(year, month, 20), "CK", next_number("check"), "State sales tax",
        [("2200", cents(tax_due * 0.75)), ("1010", None)])
    if month in (7, 10, 1, 4):
        add(dt.date(year, month, 14), "CK", next_number("check"), "Harbor Insurance",
            [("1400", 4800.00), ("1010", None)], note="quarterly premium, prepaid")
        add(dt.date(year, month, 16), "CK", next_number("check"), "Local Gazette ads",
            [("6500", cents(rng.uniform(900, 1600))), ("1010", None)])
        add(dt.date(year, month, 22), "CK", next_number("check"), "Estimated income tax",
            [("2300", -balances["2300"]), ("1010", None)])
    if month in (9, 3):
        add(dt.date(year, month, 11), "CK", next_number("check"), "Brooks & Hale CPAs",
            [("6700", cents(rng.uniform(1800, 2600))), ("1010", None)])
    if month in (8, 2):
        add(dt.date(year, month, 9), "CK", next_number("check"), "Ace Repair Service",
            [("6450", cents(rng.uniform(350, 900))), ("1010", None)])
    if month == 12:
        add(dt.date(year, month, 15), "CK", next_number("check"), "Dividend to owners",
            [("3200", 12000.00), ("1010", None)])
    if month == 1:
        add(dt.date(year, month, 7), "CK", next_number("check"), "County licenses",
            [("6970", 485.00), ("1010", None)])
        add(dt.date(year, month, 7), "CK", next_number("check"), "Hardware Assn dues",
            [("6750", 350.00), ("1010", None)])
    if month == 11:
        add(dt.date(year, month, 3), "CK", next_number("check"), "Pay off equipment",
            [("2400", 6000.00), ("7100", 180.00), ("1010", None)], note="note on the paint mixer paid in full")
    if month == 3:
        add(dt.date(year, month, 2), "CK", next_number("check"), "New POS computers",
            [("1540", 4280.00), ("1010", None)])


def bank_memos(year, month):
    end = month_end(year, month)
    add(end, 10, 900 + month, "Bank service charge", [("6950", cents(rng.uniform(35, 70))), ("1010", None)])
    add(end, 10, 950 + month, "Interest on savings", [("1010", cents(rng.uniform(18, 45))), ("7010", None)])


def credit_memos(year, month):
    if month % 2 == 0:
        d = dt.date(year, month, 21)
        amount = cents(rng.uniform(120, 480))
        tax = cents(amount * 0.065)
        add(d, 12, next_number("credit"), "Credit memo return", [("4500", amount), ("2200", tax), ("1200", None)])


def month_end_entries(year, month):
    end = month_end(year, month)
    merchandise_sales = 0.0
    for date, _, text in entries:
        if date.year == year and date.month == month and "; code: SA" in text:
            for line in text.splitlines()[1:]:
                if line.strip().startswith(("4010", "4020")):
                    merchandise_sales -= float(line.split()[-1])
    cogs = cents(merchandise_sales * 0.598)
    add(end, "JE", f"C{month:02d}", "Cost of goods sold", [("5010", cogs), ("1300", None)])
    add(end, "JE", f"I{month:02d}", "Insurance expired", [("6400", 1600.00), ("1400", None)])
    if month in (9, 12, 3, 6):
        add(end, "JE", f"B{month:02d}", "Bad debt allowance", [("6800", 750.00), ("1210", None)])
    if month == 2:
        add(end, "JE", "#77", "Write off Hillside", [("1210", 640.00), ("1200", None)],
            note="voucher 77: an uncollectible account")
    add(end, "MC", "DEPR", "Depreciation", [("6900", 1085.00), ("1590", None)])
    if month == 6:
        add(end, "JE", "#78", "Accrue wages", [("6010", 1150.00), ("2100", None)])
    income = 0.0
    for number, _, line, _ in ACCOUNTS:
        if 50 <= line < 90:
            income -= balances[number]
    provision = cents(max(income, 0) * 0.21) - (balances["8010"] + balances["8020"])
    if provision > 0:
        federal = cents(provision * 0.78)
        add(end, "MC", "TAX", "Income tax provision", [
            ("8010", federal), ("8020", cents(provision - federal)), ("2300", None)])


def main():
    opening_balances()
    for number in balances:
        if number >= "4000":
            balances[number] = 0  # income accounts start the year empty
    for year, month in months():
        recurring_checks(year, month)
        tax_deposits(year, month)
        weekly(year, month)
        vendor_payments(year, month)
        payroll(year, month)
        bank_memos(year, month)
        credit_memos(year, month)
        if month == 7:
            add(dt.date(year, month, 2), "JE", "W01", "Reverse accrued wage", [("2100", 2950.00), ("6010", None)])
        month_end_entries(year, month)

    out = sys.stdout
    out.write("; Kestrovan Plus client journal of the demo client, a hardware store.\n")
    out.write("; Written by make_demo.py beside it; change that, not this file.\n")
    out.write(";\n")
    out.write("; client: DM\n")
    out.write("; company: Demo Hardware & Supply, Inc.\n")
    out.write("; fiscal-year-end: 6\n")
    out.write("; layout: 0\n")
    out.write("; second-date: no\n")
    out.write("; cash-account: 1010\n")
    out.write("; income-line: 50\n")
    out.write("\n; Chart of accounts: number, name, statement line and side (D = detail).\n")
    for number, name, line, side in ACCOUNTS:
        assert len(name) <= 30, name
        out.write(f"account {NAMES[number]:<36}  ; number: {number}, line: {line}, side: {side}\n")
    out.write("\n; Opening balances at the end of the prior fiscal year, then the year.\n")
    for _, _, text in sorted(entries, key=lambda e: (e[0], e[1])):
        out.write("\n" + text + "\n")


if __name__ == "__main__":
    main()
