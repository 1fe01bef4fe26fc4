// The business day of a stored instant is its Asia/Shanghai day, whatever the
// machine's zone and whatever the UTC day of the text says.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shanghaiDate, shanghaiDayOf } from '../src/dates.ts';

test('the Shanghai day of instants and texts', () => {
  const cases: [unknown, string][] = [
    ['2026-12-16T15:59:59.999Z', '2026-12-16'],
    ['2026-12-16T16:00:00.000Z', '2026-12-17'], // the UTC text still says the 16th
    ['2026-12-31T20:00:00Z', '2027-01-01'],
    ['2026-12-17T00:30:00+08:00', '2026-12-17'],
    ['2026-12-16T23:30:00-05:00', '2026-12-17'],
    ['2026-02-28', '2026-02-28'], // a bare day is already a business day
    ['', ''],
    ['yesterday', ''],
    [undefined, ''],
    [12345, ''],
  ];
  for (const [value, day] of cases) assert.equal(shanghaiDayOf(value), day, String(value));
  assert.equal(shanghaiDate(Date.parse('2026-06-30T16:00:00Z')), '2026-07-01');
});
