// The functions the service's SQL uses that a PostgreSQL server spells
// differently or lacks, defined once in a server database with the same
// results as in a file database.
#pragma once

namespace pelta::bll {

// Each definition keeps the file database's result: max and min with two arguments give NULL when
// either is NULL, where GREATEST and LEAST would pass over it; hex is upper case; instr is strpos,
// 0 when absent; group_concat passes over NULL values and joins with ',' unless told otherwise.
// The printf format '%0Nd' pads to N characters without cutting a longer number: '%05d' of 42
// gives '00042', of -42 gives '-' and 42 padded to 4, '-0042'; '%03d' of 12345 keeps width 5,
// '12345'. The nocase collation compares at ICU's second strength level, which sets case aside.
inline constexpr const char* kMigrationServerFunctions = R"sql(
-- Text compared without regard to case (NOCASE of a file database).
CREATE COLLATION nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE FUNCTION randomblob(n integer) RETURNS bytea LANGUAGE sql VOLATILE AS $$
    SELECT decode(string_agg(lpad(to_hex(floor(random() * 256)::integer), 2, '0'), ''), 'hex')
    FROM generate_series(1, n)
$$;
CREATE FUNCTION hex(b bytea) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT upper(encode(b, 'hex'))
$$;
CREATE FUNCTION hex(t text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT upper(encode(convert_to(t, 'UTF8'), 'hex'))
$$;
CREATE FUNCTION instr(t text, part text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
    SELECT strpos(t, part)
$$;
CREATE FUNCTION round(v double precision, digits integer) RETURNS double precision
    LANGUAGE sql IMMUTABLE AS $$
    SELECT round(v::numeric, digits)::double precision
$$;
CREATE FUNCTION max(a anycompatible, b anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE GREATEST(a, b) END
$$;
CREATE FUNCTION min(a anycompatible, b anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE LEAST(a, b) END
$$;
-- printf with the integer formats the service uses: %d and %0Nd.
CREATE FUNCTION printf(fmt text, v bigint) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE
        WHEN fmt = '%d' THEN v::text
        WHEN fmt ~ '^%0[0-9]+d$' THEN
            CASE WHEN v < 0 THEN '-' || lpad((-v)::text, substr(fmt, 3, length(fmt) - 3)::integer - 1, '0')
                 ELSE lpad(v::text, greatest(substr(fmt, 3, length(fmt) - 3)::integer, length(v::text)), '0') END
        ELSE format(replace(fmt, '%d', '%s'), v) END
$$;
CREATE FUNCTION group_concat_step(acc text, v text, sep text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN v IS NULL THEN acc WHEN acc IS NULL THEN v ELSE acc || sep || v END
$$;
CREATE FUNCTION group_concat_step(acc text, v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT group_concat_step(acc, v, ',')
$$;
CREATE AGGREGATE group_concat(text, text) (SFUNC = group_concat_step, STYPE = text);
CREATE AGGREGATE group_concat(text) (SFUNC = group_concat_step, STYPE = text);
)sql";

}  // namespace pelta::bll
