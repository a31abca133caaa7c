-- Drives an Ardour session for tools/check_in_ardour.py, run by ardour7-lua.
--   varn_session.lua create <session dir> <name> <seconds> <format>
--     makes the session with one mono and one stereo track, each holding one
--     region of silence that the caller then fills with the test signal.
--   varn_session.lua render <session dir> <name> <export dir> <seconds> <format> <pass> <settings> <plug-in id>
--     on the first pass adds Varn (format vst3 or lv2, known to Ardour by the
--     VST3's class id or the LV2's URI) to every track and sets the parameters; then exports each track alone into <export dir>/<track>,
--     saves and closes.
-- One session holds one format: the VST3 and the LV2 are two copies of the
-- plug-in's code in one process, each with its own lock around FFTW's planner,
-- and FFTW's planner is shared and not thread-safe, so instances of both
-- formats created at once (as a reopened session does) can corrupt the heap.
-- Every line meant for the caller starts with "VARN " and holds key=value
-- pairs; anything else is Ardour's own output.

local RATE = 48000
-- varn-check.preset beside this file (32-bit float WAV, named after the track)
local EXPORT_PRESET = "5d3f6b1e-2a4c-4f0e-9b7d-4a1c2e3f5b60"
-- Tracks made from Lua have strict I/O off; tracks added in Ardour's window
-- have it on by default, so the mono track comes both ways.
local LAYOUTS = {
	{ name = "mono", channels = 1, strict_io = false },
	{ name = "mono-strict", channels = 1, strict_io = true },
	{ name = "stereo", channels = 2, strict_io = false },
}

local function report (...)
	print ("VARN " .. table.concat ({ ... }, " "))
end

local function fail (what)
	report ("error=" .. what:gsub ("%s", "_"))
	quit ()
	error (what)
end

local function track_name (format, layout) return layout .. "-" .. format end

local function start_engine ()
	if not AudioEngine:set_backend ("None (Dummy)", "", "") then
		fail ("the None (Dummy) backend is missing")
	end
end

local function create (dir, name, seconds, format)
	start_engine ()
	if not create_session (dir, name, RATE) then fail ("create_session failed") end
	local length = math.floor (seconds * RATE)
	for _, layout in ipairs (LAYOUTS) do
		local tracks = Session:new_audio_track (layout.channels, 2, nil, 1, track_name (format, layout.name),
			ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
		local track = tracks:front ()
		track:set_strict_io (layout.strict_io)
		-- Bouncing the empty track makes a region of silence with one
		-- file per channel, the way an imported file would be held.
		local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo (), track:main_outs (), false,
			track_name (format, layout.name) .. "-signal", false)
		if region:isnil () then fail ("bounce_range failed") end
		track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
	end
	Session:save_state ("", false, false, false, false, false)
	close_session ()
end

-- settings: "Drive|p1=0.8,Tube Mode|p3=0.129,..." gives each value by the
-- VST3's parameter name and the LV2's property name; both formats take 0..1.
local function parse_settings (text)
	local vst3, lv2 = {}, {}
	for item in text:gmatch ("[^,]+") do
		local label, property, value = item:match ("^(.-)|(.-)=(.+)$")
		vst3[label] = tonumber (value)
		lv2[property] = tonumber (value)
	end
	return vst3, lv2
end

local function find_track (name)
	local route = Session:route_by_name (name)
	if route:isnil () then fail ("track " .. name .. " is missing") end
	return route:to_track ()
end

local function varn_on (track)
	local i = 0
	while true do
		local proc = track:nth_plugin (i)
		if proc:isnil () then return nil end
		local insert = proc:to_plugininsert ()
		if insert:plugin (0):name () == "Varn" then return proc end
		i = i + 1
	end
end

local function add_varn (track, format, plugin_id, vst3_settings, lv2_settings)
	local type = (format == "vst3") and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, type, "")
	if proc:isnil () then fail ("Ardour does not know Varn as " .. format) end
	if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then fail ("adding Varn (" .. format .. ") failed") end
	local automatable = proc:to_automatable ()
	local wanted = (format == "vst3") and vst3_settings or lv2_settings
	local set = 0
	for param in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (param, false)
		local key = control:name ()
		if format == "lv2" then key = key:match (":(p%d+)$") or key end
		local value = wanted[key]
		if value then
			control:set_value (value, PBD.GroupControlDisposition.NoGroup)
			set = set + 1
		end
	end
	report ("track=" .. track:name (), "parameters_set=" .. set)
end

local function pins (map, count)
	local audio = ARDOUR.DataType ("audio")
	local out = {}
	for pin = 0, count - 1 do
		local channel = map:get (audio, pin)
		out[#out + 1] = (channel >= 4294967295) and "-" or tostring (channel)
	end
	return table.concat (out, ":")
end

local function describe (track)
	local proc = varn_on (track)
	if not proc then fail ("Varn is missing on " .. track:name ()) end
	local insert = proc:to_plugininsert ()
	local natural_in = insert:natural_input_streams ()
	local natural_out = insert:natural_output_streams ()
	report ("track=" .. track:name (),
		"track_inputs=" .. track:n_inputs ():n_audio (),
		"strict_io=" .. tostring (track:strict_io ()),
		"plugin_in=" .. natural_in:n_audio () .. "+" .. natural_in:n_midi () .. "midi",
		"plugin_out=" .. natural_out:n_audio (),
		"insert_in=" .. insert:input_streams ():n_audio (),
		"insert_out=" .. insert:output_streams ():n_audio (),
		"instances=" .. insert:get_count (),
		"input_pins=" .. pins (insert:input_map (0), natural_in:n_audio ()),
		"output_pins=" .. pins (insert:output_map (0), natural_out:n_audio ()),
		"latency=" .. insert:signal_latency ())
end

local function solo_only (name)
	for route in Session:get_tracks ():iter () do
		local value = (route:name () == name) and 1 or 0
		Session:set_control (route:solo_control (), value, PBD.GroupControlDisposition.NoGroup)
	end
	-- Solo changes reach the process thread with the next cycles.
	ARDOUR.LuaAPI.usleep (200000)
end

local function render (dir, name, export_dir, seconds, format, pass, settings, plugin_id)
	start_engine ()
	if not load_session (dir, name) then fail ("load_session failed") end
	local vst3_settings, lv2_settings = parse_settings (settings)
	if pass == "first" then
		for _, layout in ipairs (LAYOUTS) do
			add_varn (find_track (track_name (format, layout.name)), format, plugin_id, vst3_settings, lv2_settings)
		end
	end
	ARDOUR.LuaAPI.usleep (500000)
	for _, layout in ipairs (LAYOUTS) do
		local tname = track_name (format, layout.name)
		solo_only (tname)
		-- A fresh export object per track (one reused exports nothing after
		-- the first run), collected while the session is open: left to the
		-- garbage collector inside close_session, Ardour 7.3 now and then
		-- freed an export port channel twice (~PortExportChannel).
		local export = Session:simple_export ()
		export:set_folder (export_dir .. "/" .. tname)
		export:set_name (tname)
		export:set_range (0, math.floor (seconds * RATE))
		if not export:set_preset (EXPORT_PRESET) then fail ("export preset missing") end
		if not export:run_export () then fail ("export of " .. tname .. " failed") end
		report ("track=" .. tname, "exported=1")
		export = nil
		collectgarbage ()
	end
	solo_only ("")
	-- Described after rendering: an LV2 reports its latency from its first run.
	for _, layout in ipairs (LAYOUTS) do
		describe (find_track (track_name (format, layout.name)))
	end
	Session:save_state ("", false, false, false, false, false)
	close_session ()
end

local mode = arg[1]
if mode == "create" then
	create (arg[2], arg[3], tonumber (arg[4]), arg[5])
elseif mode == "render" then
	render (arg[2], arg[3], arg[4], tonumber (arg[5]), arg[6], arg[7], arg[8], arg[9])
else
	fail ("unknown mode " .. tostring (mode))
end
report ("done=1")
